#pragma once

#include <map>
#include <string>

namespace fleet {

// Settings of the build that the white-label configuration file does not carry. They are
// fixed when the app is built (the FLEET_… cache variables of src/Platform/CMakeLists.txt);
// the composition root hands them to the services, and tests give their own.
struct BuildSettings {
    // "pl" and "type" of this installation's push registration.
    std::string pushPlatform;
    std::string pushServiceType;
    // The address of the one JSON document that holds the remotely decided switches, fetched
    // once per process; empty for none, and the switches keep their defaults.
    std::string remoteConfigUrl;
    // Where the cloud store's documents are sent; empty for none, and they go to a local
    // outbox. No account of the build goes with them.
    std::string cloudStoreUrl;
    // The web hosts of the navigation links that need no app.
    std::string appleMapsWebHost;
    std::string streetViewWebHost;
    // The recipient of the help screen's request mail and of the questions' feedback mail
    // (the settings' feedback mail goes to the configuration's address instead).
    std::string supportEmail;
    // The online user guide: this address, a language code and "/user-guide/introduction".
    std::string helpBaseUrl;
    // The web pages where a user reviews the app, of the hosted build and of the on-premise
    // one; empty for none, and the rating prompt's "like it" opens nothing.
    std::string reviewPageUrl;
    std::string localReviewPageUrl;
    // The survey form of each language the survey speaks ("en", "es", "ru", "uk"); an empty
    // address opens nothing.
    std::map<std::string, std::string> surveyFormUrls;

    // The values this program was built with.
    static BuildSettings ofThisBuild();
};

} // namespace fleet
