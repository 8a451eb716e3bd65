#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "FleetModel.hpp"
#include "FleetVideoMedia.hpp"

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
} // namespace httplib

namespace fleet::test {
struct MultipartPart;
}

namespace fleet::sim {

class TestCertificate;

struct ServerOptions {
    FleetOptions fleet;
    int port = 0; // 0: any free port
    bool tls = false;
    std::string certificateOut;  // with tls: where the generated certificate is written
    std::string certificatePath; // with tls: use this certificate and key instead
    std::string keyPath;
    bool manualClock = false; // server time moves only through the control endpoint
    bool control = false;     // the /sim/ control endpoints for tests
    // What a client signs in with. They are the simulator's settings, not secrets of any real
    // account; a web sign-in issues tokens of its own.
    std::string token = "fleet-sim-demo-token";
    std::string authHash = "fleet-sim-demo-hash";
    std::string password = "demo";
    // The users without a saved list sign in with "fleet-sim-nolist-token" and
    // "fleet-sim-emptylist-token", or on the sign-in page with their name as the password.
    double sessionTimeout = 0; // seconds of server time without a request; 0: never
    // A connection idle this long is closed. Web servers commonly keep one open for longer
    // than the app's 10 s poll, which then finds its connection open; with a time under the
    // poll's, every poll finds it closed and connects again.
    int keepAliveSeconds = 30;
    // The account's services grant the keyed raster tiles ("google_service"), which answer only
    // to this key (the simulator's own, not a key of any real service).
    bool googleService = false;
    // The account's services grant video ("videomonitoring"): the app then shows the video tab.
    bool videoService = false;
    // gst-launch-1.0 makes the cameras' pictures at start, and saved clips when asked (the demo).
    bool videoMedia = false;
    std::string mapKey = "fleet-sim-map-key";
    // Messages of the platform to the demo's user at start ("usnf"), an hour apart.
    int userMessages = 0;
    // The Remote API's replies, the poll's and the geocoder's spell every character outside
    // ASCII as a \u escape (those outside the basic plane as a pair of surrogates), as many
    // servers write their JSON; off, they carry UTF-8 as it is.
    bool escapeNonAscii = false;
};

// A fault that the next matching requests meet.
struct Fault {
    enum class Kind {
        slow,
        fail,
        drop,
        dropAfterRead, // the request is read, then the connection closes without a reply
        garbage,
        error
    };
    std::string op; // an operation ("core/search_items"), "avl_evts", "gis_geocode", "gis_render", "avl_render",
                    // "login.html" or "*"
    Kind kind = Kind::fail;
    int delayMs = 2000;
    int status = 500;
    int code = 5;
    int remaining = -1; // requests it still applies to; -1: until cleared
    std::string body;   // what a garbage reply holds in place of the server's own junk, when given
};

// A server error that one unit's calls of one operation meet ("file/put" of unit 3002), while
// the other units' calls go through.
struct UnitFault {
    std::int64_t unit = 0;
    std::string op;
    int code = 7;
    int remaining = -1; // calls it still applies to; -1: until cleared
};

// The simulated platform server: the Remote API, the event poll, the web sign-in pages, the
// geocoder and the tile renderers, over a fleet that moves with the server's clock.
class FleetServer {
public:
    explicit FleetServer(ServerOptions options);
    ~FleetServer();
    FleetServer(const FleetServer&) = delete;
    FleetServer& operator=(const FleetServer&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const;
    std::string certificatePem() const;

    double now() const;
    void advance(double seconds);
    void addFault(Fault fault);
    void clearFaults();
    // One unit's calls of one operation fail (FleetCommands.cpp), as through /sim/unit-fault.
    void addUnitFault(UnitFault fault);
    void clearUnitFaults();
    // The configuration file on a unit's storage; none when it holds none.
    std::optional<std::string> unitFile(std::int64_t unitId) const;
    void expireSessions();
    // The video service forgets its tokens, as when they expire; they leave the token list too.
    void expireVideoTokens();
    std::size_t sessionCount() const;
    // What the camera devices do with a recorded-video request (FleetVideoTimeline.cpp): report
    // `delay` seconds of server time later, never, or in a text that is not JSON.
    enum class VideoTimelineReports {
        recorded,
        never,
        unreadable
    };
    void setVideoTimelineReports(VideoTimelineReports reports, double delay = 3);
    void stop();
    void wait(); // until stopped

    // What clients asked, for tests: one entry per HTTP request, the operation ("core/batch",
    // "gis_geocode", …) and its params (a batch's calls; the geocoder's "coords").
    struct LoggedRequest {
        std::string op;
        nlohmann::json params;
    };
    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requests(const std::string& op) const;
    void clearRequests();
    // A session's subscription: the data flags by item, and the units registered for trip
    // and ignition detection.
    std::map<std::int64_t, std::uint64_t> subscribedFlags(const std::string& sid) const;
    std::set<std::int64_t> detectedUnits(const std::string& sid) const;

private:
    struct Detection {
        int trip = -1;
        double tripFrom = 0;
        int ignition = -1;
    };
    struct Session {
        std::string sid;
        std::string token; // the token it signed in with, empty for an authorisation hash
        std::int64_t userId = FleetModel::userId;
        std::map<std::int64_t, std::uint64_t> flags;
        double lastPoll = 0;
        double lastActivity = 0;
        std::vector<nlohmann::json> pending; // events of the next poll
        std::map<std::int64_t, Detection> detect;
        std::map<std::string, std::string> properties;
        std::vector<std::pair<std::int64_t, std::int64_t>> layerZones;
    };
    struct Context; // one request's session and time

    void routes();
    std::function<void(const httplib::Request&, httplib::Response&, const httplib::ContentReader&)>
    rawBody(void (FleetServer::*handler)(const httplib::Request&, httplib::Response&));
    // The text of a reply of the Remote API, the poll or the geocoder: non-ASCII escaped
    // with escapeNonAscii.
    std::string replyText(const nlohmann::json& reply) const;
    void ajax(const httplib::Request& req, httplib::Response& res);
    void poll(const httplib::Request& req, httplib::Response& res);
    bool applyFault(const std::vector<std::string>& ops, const httplib::Request& req, httplib::Response& res);
    std::optional<Fault> takeFault(const std::vector<std::string>& ops, bool errorsOnly);
    std::optional<Fault> takeFaultLocked(const std::vector<std::string>& ops, bool errorsOnly);
    double clockLocked() const;

    nlohmann::json call(Context& context, const std::string& svc, const nlohmann::json& params);
    nlohmann::json batch(Context& context, const nlohmann::json& params);
    nlohmann::json signIn(const std::string& token, bool byToken);
    std::optional<std::int64_t> webSignInUser(const std::string& name, const std::string& password) const;
    nlohmann::json updateDataFlags(Context& context, const nlohmann::json& params);
    nlohmann::json searchItems(Context& context, const nlohmann::json& params);
    nlohmann::json checkUpdates(Context& context, const nlohmann::json& params);
    nlohmann::json updateUnits(Context& context, const nlohmann::json& params);
    nlohmann::json customProperty(Context& context, const nlohmann::json& params);
    nlohmann::json updateName(Context& context, const nlohmann::json& params);
    nlohmann::json updateToken(Context& context, const nlohmann::json& params);
    nlohmann::json loadEvents(Context& context, const nlohmann::json& params);
    nlohmann::json loadEventTables(std::int64_t id, double from, double to, const std::vector<std::string>& types,
                                   double now);
    nlohmann::json loadInterval(Context& context, const nlohmann::json& params);
    nlohmann::json loadLast(Context& context, const nlohmann::json& params);
    nlohmann::json packedMessages(Context& context, const nlohmann::json& params);
    nlohmann::json dstTime(const nlohmann::json& params);
    nlohmann::json zonesByPoint(const nlohmann::json& params);
    nlohmann::json zoneData(const nlohmann::json& params);
    nlohmann::json zonesLayer(Context& context, const nlohmann::json& params);
    // The geofence writes and the account data (FleetGeofences.cpp); none for another operation.
    std::optional<nlohmann::json> geofenceCall(const std::string& svc, const nlohmann::json& params);
    nlohmann::json updateZone(const nlohmann::json& params);
    nlohmann::json updateZonesGroup(const nlohmann::json& params);
    void broadcast(std::int64_t itemId, std::uint64_t neededFlag, const nlohmann::json& data);
    // The account's notification rules and their messages (FleetNotifications.cpp): the calls
    // about them (none for other calls), the poll's message events and the control endpoint.
    std::optional<nlohmann::json> notificationCall(double now, const std::string& svc, const nlohmann::json& params);
    void addNotificationEvents(Session& session, double time, nlohmann::json& events) const;
    void notificationRoutes();
    nlohmann::json notificationMessage(std::int64_t ruleId, std::int64_t unitId, double time) const;
    std::vector<nlohmann::json> notificationMessages(std::int64_t ruleId, double from, double to,
                                                     bool withRaised = true) const;
    // The unit commands and their device files (FleetCommands.cpp): the calls about them (none
    // for other calls), the per-unit faults of those calls and their control endpoint.
    std::optional<nlohmann::json> commandCall(const std::string& svc, const nlohmann::json& params);
    void commandRoutes();
    // The reports (FleetReports.cpp): the run, its result kept per session, the export's PDF
    // (set in `file` instead of a JSON reply), the cleanup and the templates' bindings; none for
    // other calls. The control endpoint hides the account's templates.
    std::optional<nlohmann::json> reportCall(Session& session, double now, const std::string& svc,
                                             const nlohmann::json& params, std::optional<std::string>& file);
    void reportRoutes();
    // The users' push registrations (FleetMobileApps.cpp): the call that keeps them and the
    // control endpoint that lists them.
    std::optional<nlohmann::json> mobileAppCall(std::int64_t userId, const std::string& svc,
                                                const nlohmann::json& params);
    void mobileAppRoutes();
    // The account's data and the users' messages (FleetAccount.cpp): the call, the control
    // endpoints that set the blocking notice and send a message, the messages of the start.
    struct AccountState {
        std::int64_t daysCounter = 120;
        std::int64_t minDaysCounter = 0;
        std::uint64_t flags = 0;
    };
    std::optional<nlohmann::json> accountCall(const std::string& svc, const nlohmann::json& params);
    nlohmann::json addUserMessageLocked(std::int64_t userId, const std::string& header, const std::string& body,
                                        bool multiple, double time);
    void seedUserMessages();
    void accountRoutes();
    // The video service (FleetVideo.cpp): its routes, their token check and a unit's clips.
    struct VideoStream {
        std::int64_t unit = 0;
        int channel = 0;
        bool live = true;
        int queries = 0;
        double time = 0; // a playback's start, Unix seconds
    };
    struct VideoClip {
        std::string name;
        double eventTime = 0;
        nlohmann::json tags;
    };
    void videoRoutes();
    // The Remote API calls about cameras: their settings, and a camera unit's video command
    // among its templates (none for other calls).
    std::optional<nlohmann::json> cameraCall(const std::string& svc, const nlohmann::json& params);
    bool videoAuthorised(const httplib::Request& req, httplib::Response& res);
    std::vector<VideoClip>& videoClipsLocked(std::int64_t unitId);
    // The channels that are cameras of a unit: its device's mask, and the enabled numbered
    // entries of its settings.
    std::set<int> cameraChannelsLocked(std::int64_t unitId) const;
    Session* liveSession(const std::string& sid, double time);
    std::optional<nlohmann::json> videoTimelineCall(double now, const std::string& svc, const nlohmann::json& params);
    void deliverVideoTimelinesLocked(double now);
    void videoTimelineRoutes(); // its control endpoints
    struct PendingTimeline {
        std::int64_t unit = 0;
        double due = 0;
        std::string report;
    };

    void loginPage(const httplib::Request& req, httplib::Response& res);
    void loginSubmit(const httplib::Request& req, httplib::Response& res);
    void geocode(const httplib::Request& req, httplib::Response& res);
    void renderTile(const httplib::Request& req, httplib::Response& res);
    void zonesTile(const httplib::Request& req, httplib::Response& res);
    void itemImage(const httplib::Request& req, httplib::Response& res);
    // The public tile sources and the control endpoint of logged calls (FleetMapTiles.cpp).
    void tileSourceRoutes();
    void controlRoutes();

    ServerOptions options_;
    std::unique_ptr<TestCertificate> certificate_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    FleetModel model_;
    double manualTime_ = 0;
    double offset_ = 0;
    std::map<std::string, Session> sessions_;
    std::map<std::string, std::int64_t> tokens_;                                // sign-in tokens and whose they are
    std::map<std::int64_t, std::map<std::int64_t, nlohmann::json>> mobileApps_; // by user, then id
    std::int64_t lastMobileAppId_ = 0;
    AccountState account_;
    std::vector<Fault> faults_;
    std::vector<nlohmann::json> raisedMessages_;    // raised through /sim/notify
    std::vector<UnitFault> unitFaults_;             // through /sim/unit-fault
    std::map<std::int64_t, std::string> unitFiles_; // each unit's configuration file
    std::set<std::string> videoTokens_;             // the tokens made for the video service
    std::map<std::string, VideoStream> videoStreams_;
    std::map<std::int64_t, std::vector<VideoClip>> videoClips_;
    int videoSerial_ = 0;
    std::map<std::int64_t, nlohmann::json> cameraSettings_; // as "unit/update_video_settings" wrote them
    std::unique_ptr<VideoMedia> videoMedia_;                // with videoMedia
    std::vector<PendingTimeline> pendingTimelines_;
    VideoTimelineReports videoTimelineReports_ = VideoTimelineReports::recorded;
    double videoTimelineDelay_ = 3;
    mutable std::mutex logMutex_;
    std::vector<LoggedRequest> log_;
};

std::optional<Fault::Kind> faultKindNamed(const std::string& name);

// The params of a multipart call ("file/put", "file/rm"): its "params" part, the "eventHash"
// part as "eventHash" and the file part as "filename" and "filedata" (bytes). Discarded when
// the "params" part is missing or no JSON object.
nlohmann::json multipartParams(const std::vector<test::MultipartPart>& parts);

} // namespace fleet::sim
