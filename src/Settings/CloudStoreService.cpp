/*
 * Stores JSON documents under paths of collection and document names, either by HTTPS requests or
 * in a local file with one JSON record per line. CloudStoreService turns names into a path and
 * version reports into documents, then passes them to whichever store it was given. Writes return
 * no result to the caller; failures are logged. The local store does its file work on a queue and
 * under a mutex, with state shared by the queued tasks.
 */
#include "CloudStoreService.hpp"

#include "Base/PercentEncoding.hpp"
#include "Platform/DateFormatting.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/HttpClient.hpp"
#include "Platform/PrivateFile.hpp"

#include <spdlog/spdlog.h>

#include <fstream>
#include <sstream>

namespace fleet {

// Segments are encoded one by one and joined afterwards, so a slash within a name cannot be taken
// for a separator: {"a", "b/c"} becomes "a/b%2Fc".
std::string CloudDocumentPath::encoded() const
{
    std::string path;
    for (const auto& segment : segments) {
        if (!path.empty())
            path += '/';
        // Dots too: no segment may read as "." or "..".
        path += percentEncoded(segment, "-_~");
    }
    return path;
}

// Merges objects key by key at any depth and replaces everything else whole, arrays included.
// {"a":{"x":1},"b":2} patched with {"a":{"y":3},"b":null} gives {"a":{"x":1,"y":3},"b":null}; a
// null is stored and does not remove the key.
void mergeDocument(Json& document, const Json& patch)
{
    if (!document.is_object() || !patch.is_object()) {
        document = patch;
        return;
    }
    for (const auto& [key, value] : patch.items()) {
        auto found = document.find(key);
        if (found != document.end() && found->is_object() && value.is_object())
            mergeDocument(*found, value);
        else
            document[key] = value;
    }
}

// Over https.

namespace {

// Callers append "/" and the path, so a trailing slash left here would double the separator.
std::string withoutTrailingSlashes(std::string address)
{
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

} // namespace

HttpCloudDocumentStore::HttpCloudDocumentStore(std::shared_ptr<HttpClient> http, std::string endpoint)
    : http_(std::move(http)), endpoint_(withoutTrailingSlashes(std::move(endpoint)))
{
}

// Sends the merge flag along with the data and leaves the merging to the receiver. The response
// serves just to log a failure or a status outside 200 to 299.
void HttpCloudDocumentStore::setData(const CloudDocumentPath& path, Json data, bool merge)
{
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint_ + "/" + path.encoded();
    request.headers = {{"Content-Type", "application/json"}};
    request.body = Json{{"merge", merge}, {"data", std::move(data)}}.dump();
    http_->send(std::move(request), [](HttpResult result) {
        if (const auto* error = result.errorIf())
            spdlog::warn("A cloud store document was not written: {}", error->message);
        else if (result.value().status < 200 || result.value().status >= 300)
            spdlog::warn("A cloud store document was not written: status {}", result.value().status);
    });
}

// Reports true for status 200 alone. A failed request also gives false, so false does not prove
// that the document is absent.
void HttpCloudDocumentStore::documentExists(const CloudDocumentPath& path, std::function<void(bool)> completion)
{
    HttpRequest request;
    request.url = endpoint_ + "/" + path.encoded();
    request.maxResponseBytes = 1024 * 1024;
    http_->send(std::move(request), [completion = std::move(completion)](HttpResult result) {
        const auto* response = result.valueIf();
        if (completion)
            completion(response && response->status == 200);
    });
}

// On this machine.

struct LocalCloudDocumentOutbox::State {
    std::filesystem::path file;
    // Covers the whole read, change and write of the file. lines() does not lock, so its callers
    // must hold this first.
    std::mutex mutex;

    // Every line of the file; none when it cannot be read.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> found;
        std::ifstream stream(file, std::ios::binary);
        std::string line;
        while (std::getline(stream, line))
            if (!line.empty())
                found.push_back(line);
        return found;
    }
    // Tells whether a stored line belongs to exactly this path; a shorter or longer path does not
    // match. Unreadable lines simply do not match, so setData writes them back untouched. The
    // record is filled on a match and left alone otherwise; null means the caller needs just the
    // answer.
    static bool holds(const std::string& line, const CloudDocumentPath& path, Json* record)
    {
        auto parsed = json::parse(line);
        if (!parsed || !parsed->is_object())
            return false;
        const auto segments =
            json::read(*parsed, "path", [](const Json& value) { return json::list(value, json::text); });
        if (!segments || *segments != path.segments)
            return false;
        if (record)
            *record = std::move(*parsed);
        return true;
    }
};

// The state is shared with queued tasks, so a task can still finish after the outbox itself is
// destroyed.
LocalCloudDocumentOutbox::LocalCloudDocumentOutbox(std::filesystem::path file, std::shared_ptr<DispatchQueue> queue)
    : state_(std::make_shared<State>()), queue_(std::move(queue))
{
    state_->file = std::move(file);
}

void LocalCloudDocumentOutbox::setData(const CloudDocumentPath& path, Json data, bool merge)
{
    queue_->async([state = state_, path, data = std::move(data), merge] {
        std::lock_guard lock(state->mutex);
        auto lines = state->lines();
        // This is the record for a new path. If a line already holds the path, the search below
        // overwrites it with the stored record, so a merge starts from the earlier data.
        Json record = {{"path", path.segments}, {"data", Json::object()}};
        auto held = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) { return State::holds(line, path, &record); });
        if (merge)
            mergeDocument(record["data"], data);
        else
            record["data"] = data;
        // Without indentation, and with line breaks inside strings escaped by JSON, the record
        // stays on one line, as lines() requires. Invalid UTF-8 is replaced, where the default
        // handler would throw.
        const std::string line = record.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (held != lines.end())
            *held = line;
        else
            lines.push_back(line);
        std::string bytes;
        for (const auto& each : lines)
            bytes += each + "\n";
        if (!writePrivateFile(state->file, bytes))
            spdlog::warn("The cloud store's outbox could not be written");
    });
}

// Answers from the queue, so the completion does not run as part of the caller's own code. The
// inner scope releases the mutex first, which keeps a slow completion from blocking other file
// work.
void LocalCloudDocumentOutbox::documentExists(const CloudDocumentPath& path, std::function<void(bool)> completion)
{
    queue_->async([state = state_, path, completion = std::move(completion)] {
        bool found = false;
        {
            std::lock_guard lock(state->mutex);
            for (const auto& line : state->lines())
                if (State::holds(line, path, nullptr)) {
                    found = true;
                    break;
                }
        }
        if (completion)
            completion(found);
    });
}

// The service.

CloudStoreService::CloudStoreService(std::shared_ptr<CloudDocumentStore> store) : store_(std::move(store)) {}

// Gives two segments, or four when both the subcollection and the subdocument are present. One of
// them without the other is ignored.
CloudDocumentPath CloudStoreService::path(std::string collection, std::string document,
                                          std::optional<std::string> subcollection,
                                          std::optional<std::string> subdocument)
{
    CloudDocumentPath path{{std::move(collection), std::move(document)}};
    if (subcollection && subdocument) {
        path.segments.push_back(std::move(*subcollection));
        path.segments.push_back(std::move(*subdocument));
    }
    return path;
}

void CloudStoreService::setData(Json data, std::string collection, std::string document,
                                std::optional<std::string> subcollection, std::optional<std::string> subdocument,
                                bool merge)
{
    store_->setData(path(std::move(collection), std::move(document), std::move(subcollection), std::move(subdocument)),
                    std::move(data), merge);
}

void CloudStoreService::documentExists(std::string collection, std::string document,
                                       std::optional<std::string> subcollection, std::optional<std::string> subdocument,
                                       std::function<void(bool)> completion)
{
    store_->documentExists(
        path(std::move(collection), std::move(document), std::move(subcollection), std::move(subdocument)),
        std::move(completion));
}

// Derives a collection name from a server address by removing schemes and double slashes wherever
// they occur. The longer patterns go first, because removing "//" first would leave "https:"
// behind. The search resumes where it erased, so "a////b" ends as "*ab".
std::string CloudStoreService::reportCollectionName(std::string_view server)
{
    std::string name(server);
    for (const std::string_view removed : {"https://", "http://", "//"})
        for (auto at = name.find(removed); at != std::string::npos; at = name.find(removed, at))
            name.erase(at, removed.size());
    return "*" + name;
}

// The kind is the single top-level key. In a merged write, a block report therefore leaves an
// earlier alert entry in the same document intact, while a second block report overwrites the
// first one's fields.
Json CloudStoreService::reportData(const ServerVersionReport& report)
{
    auto date = [](double time) { return dateString(time, "yyyy-MM-dd'T'HH:mm:ss'Z'", "en"); };
    return {{report.kind == ServerVersionReport::Kind::block ? "block" : "alert",
             {{"server_time", date(report.serverTime)},
              {"block_date", date(report.blockDate)},
              {"alert_date", date(report.alertDate)},
              {"wsdk_version", report.wsdkVersion},
              {"local_version", report.localVersion},
              {"reason", report.reason}}}};
}

// Files the report under the server's collection, in a document named after the user, so a user's
// reports for one server share a document.
void CloudStoreService::reportServerVersionState(const ServerVersionReport& report)
{
    setData(reportData(report), reportCollectionName(report.server), report.userName, std::nullopt, std::nullopt,
            report.merge);
}

} // namespace fleet
