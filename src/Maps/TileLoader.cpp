/*
 * Fetches map tiles for callers, from the disk cache where the layer uses one and otherwise over
 * HTTP. A load is registered under its request name; the first one for a name starts the work and
 * later ones join its list of completions. A disk miss becomes a queued job, which is sent when a
 * slot is free, and the reply goes through `finish`, which answers everyone waiting and starts
 * further jobs. One mutex guards the shared maps and the queue, and completions are run with it
 * released.
 */
#include "Maps/TileLoader.hpp"

#include <spdlog/spdlog.h>

#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace fleet {

namespace {

// Names one tile as one address serves it: the same tile at another density, in another
// language or for another user is another request, never one reply shared by both; so is a
// geofence tile of a newer layer, whose address carries the renderer's count. The name is
// logged, so it holds no session id.
std::string requestName(MapTileType type, const TileId& tile, const TileUrlContext& context)
{
    if (auto key = tileCacheKey(type, tile, context))
        return *key;
    return std::to_string(static_cast<int>(type)) + ":" + std::to_string(tileDensity(context.screenScale)) + ":" +
           std::to_string(context.rendererCount) + ":" + std::to_string(tile.z) + "/" + std::to_string(tile.x) + "/" +
           std::to_string(tile.y);
}

} // namespace

// Held by a shared pointer while pending callbacks keep only weak ones, so a reply that comes
// after the loader is gone finds nothing to work on. The HTTP client is held by reference and must
// outlive the loader.
struct TileLoader::State : std::enable_shared_from_this<TileLoader::State> {
    struct Job {
        MapTileType type;
        TileId tile;
        std::string url;
        // Unset for a tile that is not kept on disk; such a job neither reads nor writes the
        // cache.
        std::optional<std::string> cacheKey;
        std::string name;
    };

    HttpClient& http;
    std::shared_ptr<ImageCache> disk;
    std::shared_ptr<DispatchQueue> diskQueue;
    TileLoaderOptions options;
    std::function<Clock::time_point()> now;

    mutable std::mutex mutex;
    bool stopped = false;
    // An entry lives from the first load of a name until its result or cancellation, and its
    // presence is what makes later loads join.
    std::map<std::string, std::vector<Completion>> waiting; // by request name
    std::deque<Job> queue;
    // Holds an entry for each request that has taken a slot, even before its real handle is known.
    std::map<std::string, HttpCall> calls;
    // Time of the latest failure by request name; a success removes it.
    std::map<std::string, Clock::time_point> failedAt;

    State(HttpClient& http, std::shared_ptr<ImageCache> disk, std::shared_ptr<DispatchQueue> diskQueue,
          TileLoaderOptions options, std::function<Clock::time_point()> now)
        : http(http), disk(std::move(disk)), diskQueue(std::move(diskQueue)), options(std::move(options)),
          now(std::move(now))
    {
    }

    // The caller must hold the mutex. The entry is removed along with its completions, so none can
    // be run twice; an unknown name gives an empty list.
    std::vector<Completion> take(const std::string& name)
    {
        std::vector<Completion> completions;
        if (auto it = waiting.find(name); it != waiting.end()) {
            completions = std::move(it->second);
            waiting.erase(it);
        }
        return completions;
    }

    // Ends a request by name, whether a reply or a disk hit brought the result; for a disk hit
    // there is no call to erase.
    void finish(const std::string& name, const Result<ImageData, TileLoadError>& result)
    {
        std::vector<Completion> completions;
        {
            std::lock_guard lock(mutex);
            calls.erase(name);
            completions = take(name);
            // A cancelled request is not recorded, so the same tile can be asked for again without
            // waiting out the retry delay.
            if (!result.isSuccess() && result.error() == TileLoadError::failed)
                failedAt[name] = now();
            else if (result.isSuccess())
                failedAt.erase(name);
        }
        // Run without the lock, because a completion may call `load`, which takes the same
        // non-recursive mutex.
        for (auto& completion : completions)
            completion(result);
        startQueued();
    }

    // Sends queued jobs while there is room.
    void startQueued()
    {
        // Jobs are picked under the lock but sent after it, since `send` locks the mutex itself.
        std::vector<Job> starting;
        {
            std::lock_guard lock(mutex);
            while (!stopped && !queue.empty() && calls.size() + starting.size() < options.maxParallel) {
                starting.push_back(std::move(queue.front()));
                queue.pop_front();
                // An empty handle takes the slot before the request is sent, so another thread
                // entering here already counts it, and `send` later has an entry to fill.
                calls.emplace(starting.back().name, HttpCall{});
            }
        }
        for (Job& job : starting)
            send(std::move(job));
    }

    void send(Job job)
    {
        const std::string name = job.name;
        HttpRequest request;
        request.url = job.url;
        request.timeout = options.timeout;
        request.maxResponseBytes = options.maxTileBytes;
        request.headers = {{"Accept", "image/png,image/jpeg,image/*;q=0.8"}};
        if (!options.userAgent.empty())
            request.headers.emplace_back("User-Agent", options.userAgent);
        std::weak_ptr<State> weak = weak_from_this();
        auto key = job.cacheKey;
        HttpCall call = http.send(std::move(request), [weak, name, key](HttpResult result) {
            auto self = weak.lock();
            if (!self)
                return;
            // Only status 200 with a body counts as a tile; an empty 200 reply is a failure like a
            // 404.
            if (!result.isSuccess() || result.value().status != 200 || result.value().body.empty()) {
                if (result.isSuccess())
                    spdlog::debug("Tile {} refused with status {}", name, result.value().status);
                else
                    spdlog::debug("Tile {} failed: {}", name, httpErrorKindName(result.error().kind));
                const bool cancelled = !result.isSuccess() && result.error().kind == HttpErrorKind::cancelled;
                self->finish(name, Result<ImageData, TileLoadError>::failure(cancelled ? TileLoadError::cancelled
                                                                                       : TileLoadError::failed));
                return;
            }
            // The disk write and the waiting completions share these bytes, which stay alive until
            // the last of them is done.
            auto data = std::make_shared<const std::string>(std::move(result.value().body));
            if (key && self->disk) {
                // The task holds the cache itself, so the tile is still written if the loader goes
                // away first.
                self->diskQueue->async([disk = self->disk, key = *key, data] { disk->storeOnDisk(key, *data); });
            }
            self->finish(name, Result<ImageData, TileLoadError>::success(data));
        });
        std::lock_guard lock(mutex);
        // The reply may have been handled before `send` got its handle back. `finish` has then
        // erased the entry, and putting it back would occupy a slot for good.
        if (auto it = calls.find(name); it != calls.end())
            it->second = std::move(call);
    }

    void enqueue(Job job)
    {
        {
            std::lock_guard lock(mutex);
            // The destructor has answered the waiting completions by now, so the job can be
            // dropped silently.
            if (stopped)
                return;
            queue.push_back(std::move(job));
        }
        startQueued();
    }
};

// An empty `now` is replaced by the real clock, so the state can call it without a check.
TileLoader::TileLoader(HttpClient& http, std::shared_ptr<ImageCache> diskCache,
                       std::shared_ptr<DispatchQueue> diskQueue, TileLoaderOptions options,
                       std::function<Clock::time_point()> now)
    : state_(std::make_shared<State>(
          http, std::move(diskCache), std::move(diskQueue), std::move(options),
          now ? std::move(now) : [] { return Clock::now(); }))
{
}

// Cancels what is running and answers everyone still waiting with `cancelled`. Both maps are moved
// out under the lock and used after it, as a cancelled call or a completion may come back for the
// mutex. A reply arriving meanwhile finds no completions left to run.
TileLoader::~TileLoader()
{
    std::map<std::string, std::vector<Completion>> waiting;
    std::map<std::string, HttpCall> calls;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopped = true;
        state_->queue.clear();
        waiting = std::move(state_->waiting);
        calls = std::move(state_->calls);
    }
    for (auto& [name, call] : calls)
        call.cancel();
    for (auto& [name, completions] : waiting)
        for (auto& completion : completions)
            completion(Result<ImageData, TileLoadError>::failure(TileLoadError::cancelled));
}

void TileLoader::load(MapTileType type, const TileId& tile, const TileUrlContext& context, Completion completion)
{
    auto& state = *state_;
    const std::string url = tileUrl(type, tile.x, tile.y, tile.z, context);
    const std::string name = requestName(type, tile, context);
    if (url.empty()) {
        // Answered through the disk queue rather than directly, as for `retryLater` below, so the
        // caller does not get its completion from inside `load`.
        state.diskQueue->async([completion = std::move(completion)] {
            completion(Result<ImageData, TileLoadError>::failure(TileLoadError::noAddress));
        });
        return;
    }
    const bool cached = tileLayerSpec(type).usesCache;
    std::optional<std::string> key = cached ? tileCacheKey(type, tile, context) : std::nullopt;
    {
        std::lock_guard lock(state.mutex);
        if (state.stopped)
            return;
        // With a delay of 30 seconds and a failure at second 100, a load at 120 is refused and one
        // at 130 goes ahead.
        if (auto failed = state.failedAt.find(name);
            failed != state.failedAt.end() && state.now() - failed->second < state.options.retryDelay) {
            state.diskQueue->async([completion = std::move(completion)] {
                completion(Result<ImageData, TileLoadError>::failure(TileLoadError::retryLater));
            });
            return;
        }
        auto& completions = state.waiting[name];
        completions.push_back(std::move(completion));
        // Three loads of one tile thus make one request and three completions.
        if (completions.size() > 1)
            return; // already on its way
    }
    State::Job job{type, tile, url, key, name};
    if (key && state.disk) {
        std::weak_ptr<State> weak = state_;
        state.diskQueue->async([weak, job = std::move(job), name]() mutable {
            auto self = weak.lock();
            if (!self)
                return;
            // The lookup runs on the disk queue, and so do the completions of a hit. Only a miss
            // goes on to compete for a request slot.
            if (ImageData data = self->disk->diskImage(*job.cacheKey)) {
                self->finish(name, Result<ImageData, TileLoadError>::success(std::move(data)));
                return;
            }
            self->enqueue(std::move(job));
        });
        return;
    }
    state.enqueue(std::move(job));
}

// Drops only jobs still queued; a tile being looked up on disk or already requested carries on.
// `keep` is called with the mutex held, so it must not call back into the loader.
void TileLoader::prune(const std::function<bool(MapTileType, const TileId&)>& keep)
{
    std::vector<std::vector<Completion>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        auto& queue = state_->queue;
        for (auto it = queue.begin(); it != queue.end();) {
            if (keep(it->type, it->tile)) {
                ++it;
                continue;
            }
            // Everyone waiting for this name is taken, including loads that joined later; they are
            // answered once the lock is released.
            dropped.push_back(state_->take(it->name));
            it = queue.erase(it);
        }
    }
    for (auto& completions : dropped)
        for (auto& completion : completions)
            completion(Result<ImageData, TileLoadError>::failure(TileLoadError::cancelled));
}

// Tells whether a loaded tile would be stored, not whether it is on disk now.
bool TileLoader::keepsOnDisk(MapTileType type, const TileId& tile, const TileUrlContext& context) const
{
    return state_->disk && tileLayerSpec(type).usesCache && tileCacheKey(type, tile, context).has_value();
}

void TileLoader::discard(MapTileType type, const TileId& tile, const TileUrlContext& context)
{
    auto key = tileCacheKey(type, tile, context);
    if (!key || !state_->disk)
        return;
    // The removal is queued, so the image may still be there when `discard` returns.
    state_->diskQueue->async([disk = state_->disk, key = *key] { disk->removeImage(key); });
}

// Counts taken request slots; a tile still being looked up on disk is in neither this count nor
// `queued`.
std::size_t TileLoader::inFlight() const
{
    std::lock_guard lock(state_->mutex);
    return state_->calls.size();
}

std::size_t TileLoader::queued() const
{
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
}

} // namespace fleet
