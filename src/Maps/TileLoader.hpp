#pragma once

#include "Base/Result.hpp"
#include "Maps/MapTileType.hpp"
#include "Network/ImageCache.hpp"
#include "Platform/AppPaths.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/HttpClient.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace fleet {

enum class TileLoadError {
    noAddress,  // the source has no address for the tile
    failed,     // the server or the network failed; asked again after the retry delay
    retryLater, // failed a moment ago; not asked again yet
    cancelled,  // dropped before it was sent, or the loader was stopped
};

struct TileLoaderOptions {
    std::string userAgent; // names the app and its version
    std::chrono::milliseconds timeout{15'000};
    std::chrono::seconds retryDelay{20}; // after a failure
    std::size_t maxTileBytes = 4 * 1024 * 1024;
    std::size_t maxParallel = 6; // requests in flight at once
};

// Loads tile images through the disk cache and the app's HTTP client. It asks only for the
// tiles it is given (no prefetch), at most `maxParallel` at once, and the same tile once
// while it is on its way. Addresses carry the session id, so they never reach a log line
// and never serve as a cache key: tiles are kept under `tileCacheKey`.
// Any thread may call it. Completions run on the HTTP client's network thread or on the
// disk queue, never on the caller's thread, exactly once per `load`.
class TileLoader {
public:
    using Clock = std::chrono::steady_clock;
    using Completion = std::function<void(Result<ImageData, TileLoadError>)>;

    // `diskCache` may be null (nothing is kept); `diskQueue` (required) runs the cache's file
    // work and the answers that need no request.
    TileLoader(HttpClient& http, std::shared_ptr<ImageCache> diskCache, std::shared_ptr<DispatchQueue> diskQueue,
               TileLoaderOptions options, std::function<Clock::time_point()> now = {});
    ~TileLoader();

    // Where the app keeps its tiles: "tiles" in its cache folder ($XDG_CACHE_HOME/…).
    static std::filesystem::path cacheFolder(const AppPaths& paths) { return paths.cache / "tiles"; }
    TileLoader(const TileLoader&) = delete;
    TileLoader& operator=(const TileLoader&) = delete;

    void load(MapTileType type, const TileId& tile, const TileUrlContext& context, Completion completion);

    // Drops the requests not yet sent whose tile `keep` refuses; they complete as cancelled.
    void prune(const std::function<bool(MapTileType, const TileId&)>& keep);
    // Whether a load of the tile reads it from the disk cache once it has come: a tile of a
    // source kept on disk, with a disk cache given.
    bool keepsOnDisk(MapTileType type, const TileId& tile, const TileUrlContext& context) const;
    // A cached tile that did not decode: forgotten, and fetched again on the next load.
    void discard(MapTileType type, const TileId& tile, const TileUrlContext& context);

    std::size_t inFlight() const;
    std::size_t queued() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace fleet
