#include "ReplyReaders.hpp"

#include "App/DeeplinkHandler.hpp"
#include "App/ForwardedLinks.hpp"
#include "App/PushHandler.hpp"
#include "Help/QuestionsAndAnswers.hpp"
#include "Help/WhatIsNew.hpp"
#include "Models/UnitUpdate.hpp"
#include "Monitoring/EventPollReader.hpp"
#include "Network/BatchRequest.hpp"
#include "Network/ErrorParser.hpp"
#include "Network/ImageCache.hpp"
#include "Network/NetworkRequestPerformer.hpp"
#include "Network/ReplyParsers.hpp"
#include "Platform/ConfigManager.hpp"
#include "Platform/Localization.hpp"
#include "Platform/UserDefaults.hpp"
#include "Session/IdnUrl.hpp"
#include "Session/KeychainManager.hpp"
#include "Session/OAuthModule.hpp"
#include "Session/Session.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmGroup.hpp"
#include "Storage/RlmResource.hpp"
#include "Storage/RlmUnit.hpp"
#include "Storage/RlmXJNotification.hpp"
#include "Storage/StoredRecord.hpp"
#include "Video/VideoRecords.hpp"
#include "Video/VideoRoutes.hpp"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fleet::fuzz {

namespace {

// A folder of this process for the files the readers read back, in memory where the system
// has a memory file system, so that a file costs no disk write.
const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base))
            base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "fleet-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        std::filesystem::path made = pattern;
        std::atexit([] { std::filesystem::remove_all(scratchFolder()); });
        return made;
    }();
    return folder;
}

void writeFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The poll's reply read from its bytes, and decoded as a tree then parsed: the two must agree on
// everything the poll hands on.
void readEventPollBytes(std::string_view input)
{
    const std::string bytes(input);
    EventPollReading reading = readEventPoll(bytes);
    std::optional<Json> decoded = NetworkRequestPerformer::decodeReply(bytes);
    if (reading.isJson != decoded.has_value() || reading.isObject != (decoded && decoded->is_object()))
        std::abort();
    // The reply decoded by the quick reader is the library's value.
    const Json library = Json::parse(bytes, nullptr, false);
    const bool libraryReads = !library.is_discarded() && library.is_structured() &&
                              !json::nestsDeeperThan(bytes, NetworkRequestPerformer::maxReplyDepth);
    if (libraryReads != decoded.has_value() || (decoded && *decoded != library))
        std::abort();
    if (!decoded)
        return;
    ErrorParser server;
    server.parse(*decoded);
    if (reading.serverCode.has_value() != server.error.has_value() ||
        (reading.serverCode && ReplyError(tolvarJsonError::fromCode(*reading.serverCode)) != *server.error))
        std::abort();
    EventUpdatesParser tree;
    tree.parse(std::move(*decoded));
    // The bytes reader reads the moving state out of the data as the store takes it from a tree.
    for (auto& event : tree.events)
        if (event.data)
            event.moving = MovingStateData::take(*event.data);
    if (reading.error != tree.error || reading.timeServer != tree.timeServer || reading.events != tree.events)
        std::abort();
}

// A batch's reply split among its calls from the bytes, calls 0 and 2 reading item records
// themselves, and the same reply decoded and handed to calls that parse their elements: each
// call and the batch completion must learn the same, and the performer the same verdict.
struct BatchHeard {
    bool isJson = false;
    std::optional<std::int64_t> serverCode;
    std::vector<Json> heard;
    bool operator==(const BatchHeard&) const = default;
};

Json heardItems(const ItemUpdateParser& parser)
{
    Json updates = Json::array();
    for (const auto& update : parser.updates)
        updates.push_back({update.id, update.data().value_or(nullptr)});
    return {{"items", std::move(updates)},
            {"error", parser.error ? static_cast<int>(std::get<TolvarJsonError>(*parser.error)) : -1}};
}

std::shared_ptr<BatchRequest> itemsBatch(std::vector<Json>& heard, bool readers)
{
    auto batch = BatchRequest::make(
        "https://fleet.example", "sid", BatchRequest::BatchRequestFlag::executeAll, URLRequestType::default_,
        [&heard](const NetworkResult& result) {
            heard.push_back(result.errorIf() ? Json(static_cast<int>(result.error().kind)) : Json("batch"));
        },
        60);
    for (int call = 0; call < 3; ++call) {
        auto request = std::make_shared<NetworkRequest>(
            URLRequestType::default_, "https://fleet.example", NetworkRequest::ajaxSuffix, "sid",
            "core/update_data_flags", std::nullopt, 60, [&heard, call](const NetworkResult& result) {
                if (const auto* error = result.errorIf())
                    return heard.push_back({call, static_cast<int>(error->kind)});
                if (call == 1)
                    return heard.push_back({call, result.value()});
                ItemUpdateParser parser;
                parser.parse(result.value());
                heard.push_back({call, heardItems(parser)});
            });
        if (readers && call != 1)
            request->setBatchElementReader([&heard, call](std::string_view element) {
                auto parser = std::make_shared<ItemUpdateParser>();
                std::optional<std::function<void()>> step;
                if (parser->read(element))
                    step = [&heard, call, parser] { heard.push_back({call, heardItems(*parser)}); };
                return step;
            });
        batch->requests.push_back(std::move(request));
    }
    return batch;
}

void readBatchReplyBytes(std::string_view input)
{
    const std::string body(input);
    BatchHeard bytes, tree;
    {
        auto batch = itemsBatch(bytes.heard, true);
        ReplyBytesReading read = batch->replyBytesHandler()(body);
        bytes.isJson = read.isJson;
        bytes.serverCode = read.serverCode;
        if (read.then)
            read.then();
    }
    {
        auto batch = itemsBatch(tree.heard, false);
        std::optional<Json> reply = NetworkRequestPerformer::decodeReply(body);
        tree.isJson = reply.has_value();
        tree.serverCode = reply ? json::read(*reply, "error", json::int64) : std::nullopt;
        batch->completionHandler()(NetworkResult::success(
            reply ? std::move(*reply) : Json::binary(Json::binary_t::container_type(body.begin(), body.end()))));
    }
    if (!(bytes == tree))
        std::abort();
}

// A link opened from outside, with nobody signed in and with a session open.
class QuietOutput final : public DeeplinkHandlerOutput {
public:
    void loginWithAuthHash(const std::string& hash) override { last = hash; }
    void confirmSessionReplacement(const std::string&, const std::string&, std::function<void(bool)> answer) override
    {
        answer(true);
    }
    std::string last;
};

void readDeeplink(std::string_view bytes)
{
    static QuietOutput output;
    static Session signedOut;
    static const std::unique_ptr<Session> signedIn = [] {
        auto session = std::make_unique<Session>();
        session->fill(Json::parse(R"({"eid": "e", "classes": {"avl_unit": 2}, "user": {"id": 1, "nm": "demo",
                                     "bact": 2, "prp": {}}})"));
        return session;
    }();
    static DeeplinkHandler outside({"nexoltfleet", "https"}, signedOut, defaults(), output);
    static DeeplinkHandler inside({"nexoltfleet"}, *signedIn, defaults(), output);
    const std::string url(bytes);
    (void)DeeplinkHandler::scheme(url);
    (void)DeeplinkHandler::authHash(url);
    (void)outside.handle(url);
    (void)inside.handle(url);
}

void readConfigFile(std::string_view bytes)
{
    const auto file = scratchFolder() / "config.json";
    writeFile(file, bytes);
    const ConfigManager config(file);
    (void)config.loginUrl();
    (void)config.sdkUrl();
    (void)config.baseColorCode();
    (void)config.customFieldConfiguration();
    (void)config.tabBarItemsConfiguration();
}

void readSettingsFile(std::string_view bytes)
{
    const auto file = scratchFolder() / "settings.json";
    writeFile(file, bytes);
    UserDefaults defaults(file);
    for (const char* key : {Session::localBaseUrlKey, Session::sessionCreationDateKey, "language", "1"}) {
        (void)defaults.string(key);
        (void)defaults.number(key);
        (void)defaults.integer(key);
        (void)defaults.boolean(key);
        (void)defaults.object(key);
    }
    std::filesystem::remove(file.string() + ".damaged");
}

// A payload as the app takes it from the command line or a later start: JSON text, an object.
void readPushPayload(std::string_view bytes)
{
    const Json payload = Json::parse(bytes, nullptr, false);
    if (payload.is_discarded())
        return;
    (void)PushHandler::describe(payload);
    (void)PushHandler::soundName(payload);
    (void)RlmXJNotification::alertText(payload);
    (void)RlmXJNotification::fromPushPayload(payload, {1, false, {}});
    (void)RlmXJNotification::fromPushPayload(payload, {0, true, "https://fleet.example"});
}

void readSavedAccounts(std::string_view bytes)
{
    const std::string text(bytes);
    for (const auto& user : KeychainManager::decodeUsers(text))
        (void)KeychainManager::encodeUser(user);
    if (const auto user = KeychainManager::decodeUser(text))
        (void)KeychainManager::encodeUsers({*user});
}

// An address the web sign-in page navigates to, or a server the user types.
void readSignInRedirect(std::string_view bytes)
{
    static const std::unique_ptr<OAuthPresenter> presenter = [] {
        OAuthEnvironment environment;
        environment.preferredLanguages = {"en"};
        auto interactor = std::make_unique<OAuthInteractor>(environment);
        (void)interactor->makeLoginRequest("user", "https://fleet.example");
        return std::make_unique<OAuthPresenter>(std::move(interactor), nullptr, std::nullopt, englishTexts());
    }();
    const std::string text(bytes);
    (void)RedirectAddress::parse(text);
    (void)presenter->shouldAllowNavigation(text);
    (void)OAuthInteractor::normalizedServerAddress(text);
    (void)idnDecodedUrl(idnEncodedUrl(text));
}

// A file of the image or tile cache, damaged or foreign, read back under its key by a cache
// that finds it on the disk as a later start would.
void readImageCacheFile(std::string_view bytes)
{
    static const std::string key = "https://fleet.example/avl_item_image/1/64/1.png";
    const auto folder = scratchFolder() / "images";
    std::filesystem::create_directories(folder);
    {
        ImageCache writer(folder);
        writeFile(writer.filePath(key), bytes);
    }
    ImageCache cache(folder);
    (void)cache.diskImage(key);
    (void)cache.diskSize();
    cache.deleteOldFiles();
    cache.removeImage(key);
}

// What later starts write to the single-instance socket, read a line at a time as the running
// app reads it, each line then handled as a link or a push payload.
void readInstanceLines(std::string_view bytes)
{
    for (;;) {
        const auto end = bytes.find('\n');
        const auto line = readForwardedLine(bytes.substr(0, end));
        if (line && line->kind == ForwardedLine::Kind::link)
            readDeeplink(line->link);
        else if (line && line->kind == ForwardedLine::Kind::push)
            readPushPayload(line->payload.dump());
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
}

// A stored row as a later start reads it back after the file was damaged: the input's first
// byte picks the record, and the rest, cut at each zero byte, is its document and the texts of
// the columns it keeps apart, written over the row by a connection of its own.
class StoredRows {
public:
    StoredRows() : storage_(makeStorage())
    {
        storage_->writeSync([](Transaction& transaction) {
            insert(transaction, RlmUnit::init(Unit(1)));
            insert(transaction, RlmGroup::init(Group(2)));
            insert(transaction, RlmResource::init(Resource(3)));
        });
        if (sqlite3_open(storage_->configuration().file.c_str(), &db_) != SQLITE_OK)
            std::abort();
        sqlite3_busy_timeout(db_, 5000);
        // The rows this connection writes need not outlive the process.
        sqlite3_exec(db_, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    }

    void read(std::string_view bytes)
    {
        if (bytes.empty())
            return;
        static constexpr const char* classes[] = {RlmUnit::className, RlmGroup::className, RlmResource::className};
        const std::string cls = classes[static_cast<unsigned char>(bytes[0]) % 3];
        std::vector<std::string> parts;
        for (std::string_view rest = bytes.substr(1);;) {
            const auto zero = rest.find('\0');
            parts.emplace_back(rest.substr(0, zero));
            if (zero == std::string_view::npos)
                break;
            rest.remove_prefix(zero + 1);
        }
        std::string sql = "UPDATE \"" + cls + "\" SET body = ?1";
        const auto& columns = columnsOf(cls);
        for (std::size_t i = 0; i < columns.size(); ++i)
            sql += ", \"" + columns[i] + "\" = ?" + std::to_string(i + 2);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            std::abort();
        for (std::size_t i = 0; i <= columns.size(); ++i) {
            if (i < parts.size())
                sqlite3_bind_text(statement, static_cast<int>(i + 1), parts[i].data(),
                                  static_cast<int>(parts[i].size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(statement, static_cast<int>(i + 1));
        }
        sqlite3_step(statement);
        sqlite3_finalize(statement);
        (void)storage_->getUnitSync(1);
        (void)storage_->getGroupsSync();
        (void)storage_->getResourceSync(3);
    }

private:
    static std::shared_ptr<DataStorage> makeStorage()
    {
        const auto folder = scratchFolder() / "store";
        std::filesystem::create_directories(folder);
        return DataStorage::create(folder);
    }

    const std::vector<std::string>& columnsOf(const std::string& cls)
    {
        auto& columns = columns_[cls];
        if (columns.empty()) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db_, ("PRAGMA table_info(\"" + cls + "\")").c_str(), -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
                if (name != "oid" && name != "pk" && name != "body")
                    columns.push_back(name);
            }
            sqlite3_finalize(statement);
        }
        return columns;
    }

    std::shared_ptr<DataStorage> storage_;
    sqlite3* db_ = nullptr;
    std::map<std::string, std::vector<std::string>> columns_;
};

void readStoredRow(std::string_view bytes)
{
    static StoredRows rows;
    rows.read(bytes);
}

// The help files as the screens read them.
void readQuestionsFile(std::string_view bytes)
{
    auto decoded = decodeFAQData(bytes);
    if (const auto* data = decoded.valueIf())
        for (const auto& model : data->list)
            (void)model.text_id.size();
}

void readWhatIsNewFile(std::string_view bytes)
{
    std::string error;
    (void)whatIsNewMessages(bytes, &error);
}

// The video service's answers, as its bodies come: a file list (and a delete's answer), and a
// stream's answer, whose links the player may open only when they stay on the service.
void readVideoFileAnswers(std::string_view bytes)
{
    (void)readDeleteFileAnswer(bytes);
    const auto files = readVideoFiles(bytes);
    if (!files.isSuccess())
        return;
    for (const auto& file : removeDuplicateFiles(files.value()))
        (void)videoFileName(file.url);
}

void readVideoStreamAnswers(std::string_view bytes)
{
    static const VideoServiceAddresses addresses{"https://video.example:8443", "https://api.example"};
    // A redirect's Location comes as the whole text.
    (void)isPlayableStreamAddress(std::string(bytes), addresses);
    const auto streams = readVideoStreams(bytes);
    if (!streams.isSuccess())
        return;
    for (const auto& stream : streams.value())
        if (const auto address = videoStreamAddress(addresses, 7, stream.streamId, stream.streamLink))
            (void)isPlayableStreamAddress(*address, addresses);
}

} // namespace

const std::vector<InputReader>& inputReaders()
{
    static const std::vector<InputReader> readers = {
        {"event-poll", readEventPollBytes},
        {"batch-reply", readBatchReplyBytes},
        {"deeplink", readDeeplink},
        {"config-file", readConfigFile},
        {"settings-file", readSettingsFile},
        {"push-payload", readPushPayload},
        {"saved-accounts", readSavedAccounts},
        {"sign-in-redirect", readSignInRedirect},
        {"image-cache-file", readImageCacheFile},
        {"stored-row", readStoredRow},
        {"instance-lines", readInstanceLines},
        {"questions-file", readQuestionsFile},
        {"whats-new-file", readWhatIsNewFile},
        {"video-files", readVideoFileAnswers},
        {"video-streams", readVideoStreamAnswers},
    };
    return readers;
}

} // namespace fleet::fuzz
