#pragma once

// A signed-in session of the simulated fleet with the video client of the saved-files screens:
// its token from the Remote API, its answers on a queue of its own, the models on `main`.
#include "Monitoring/SimulatedFleetSupport.hpp"

#include "Platform/Localization.hpp"
#include "Platform/SerialQueue.hpp"
#include "Video/VideoArchive.hpp"
#include "Video/VideoToken.hpp"

namespace fleet::test {

inline const Localization& videoArchiveTexts()
{
    static const Localization english(Localization::defaultStringsFolder(), "en");
    return english;
}

class VideoArchiveFixture : public SimulatedFleetFixture {
protected:
    VideoArchiveFixture()
    {
        token = std::make_shared<VideoTokenSource>(actions, [] { return std::int64_t{1}; });
        client = std::make_shared<VideoServiceClient>(http, VideoServiceAddresses{sim.baseUrl(), "https://api.test"},
                                                      token, work);
    }

    VideoArchiveDependencies archiveDependencies(ServerZone zone = {})
    {
        VideoArchiveDependencies dependencies;
        dependencies.client = client;
        dependencies.mainQueue = main;
        dependencies.now = [this] { return sim.now(); };
        dependencies.zone = [zone] { return zone; };
        dependencies.texts = &videoArchiveTexts();
        return dependencies;
    }

    std::shared_ptr<SerialQueue> work = std::make_shared<SerialQueue>("video-test");
    std::shared_ptr<VideoTokenSource> token;
    std::shared_ptr<VideoServiceClient> client;
};

} // namespace fleet::test
