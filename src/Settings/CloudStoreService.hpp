#pragma once

#include "Base/Json.hpp"
#include "Settings/CloudReportService.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class DispatchQueue;
class HttpClient;

// Where a document lies: a collection and a document in it, optionally followed by a
// sub-collection and a document in that. Each part is one segment of the path whatever it
// holds, so a "/" or ".." in a server address or a user name cannot move a write elsewhere.
struct CloudDocumentPath {
    std::vector<std::string> segments;

    // "a/b/c/d", each segment percent-encoded: everything but letters, digits, "-", "_" and
    // "~" (dots too, so that no segment reads as "." or "..").
    std::string encoded() const;
    friend bool operator==(const CloudDocumentPath&, const CloudDocumentPath&) = default;
};

// Where the cloud store's documents go. A merging write merges nested objects into the
// document's and replaces its other values; a plain one makes the document its data.
class CloudDocumentStore {
public:
    virtual ~CloudDocumentStore() = default;
    virtual void setData(const CloudDocumentPath& path, Json data, bool merge) = 0;
    // Whether a document lies at the path; a failed read answers false.
    virtual void documentExists(const CloudDocumentPath& path, std::function<void(bool)> completion) = 0;
};

// The documents sent over https to the endpoint the build names, as the session's own data
// (no account of the build goes with them): a write is POST <endpoint>/<path> with
// {"merge": …, "data": …}, a look-up is GET <endpoint>/<path> (200: there, 404: not). A
// failed write is logged, never retried. Completions run on the HTTP client's thread.
class HttpCloudDocumentStore final : public CloudDocumentStore {
public:
    HttpCloudDocumentStore(std::shared_ptr<HttpClient> http, std::string endpoint);
    void setData(const CloudDocumentPath& path, Json data, bool merge) override;
    void documentExists(const CloudDocumentPath& path, std::function<void(bool)> completion) override;

private:
    const std::shared_ptr<HttpClient> http_;
    const std::string endpoint_;
};

// The documents of a build without an endpoint, kept on this machine: one JSON line per
// document ({"path": [segments], "data": {…}}) in a file readable by the user alone, replaced
// whole by each write so that a crash leaves the old file or the new one. An unreadable line
// is kept as it is. The file work runs on `queue`, where the completions run too.
class LocalCloudDocumentOutbox final : public CloudDocumentStore {
public:
    LocalCloudDocumentOutbox(std::filesystem::path file, std::shared_ptr<DispatchQueue> queue);
    void setData(const CloudDocumentPath& path, Json data, bool merge) override;
    void documentExists(const CloudDocumentPath& path, std::function<void(bool)> completion) override;

    static constexpr const char* fileName = "cloud-outbox.jsonl";

private:
    struct State;
    const std::shared_ptr<State> state_;
    const std::shared_ptr<DispatchQueue> queue_;
};

// The writer of the cloud store's documents: the report on an on-premise server whose
// version is refused or soon unsupported, and the documents other features write (the
// rating prompt's feedback). Returns at once; nothing comes back from a write.
class CloudStoreService final : public CloudReportService {
public:
    explicit CloudStoreService(std::shared_ptr<CloudDocumentStore> store);

    void setData(Json data, std::string collection, std::string document, std::optional<std::string> subcollection,
                 std::optional<std::string> subdocument, bool merge);
    void documentExists(std::string collection, std::string document, std::optional<std::string> subcollection,
                        std::optional<std::string> subdocument, std::function<void(bool)> completion);

    // Collection "*" + the server address (`reportCollectionName`), document the user name,
    // data {"block" or "alert": {"server_time", "block_date", "alert_date", "wsdk_version",
    // "local_version", "reason"}}, dates as ISO 8601 texts in UTC.
    void reportServerVersionState(const ServerVersionReport& report) override;

    // "*" followed by the address without every "https://", then every "http://", then every
    // "//".
    static std::string reportCollectionName(std::string_view server);
    static Json reportData(const ServerVersionReport& report);

private:
    static CloudDocumentPath path(std::string collection, std::string document,
                                  std::optional<std::string> subcollection, std::optional<std::string> subdocument);

    const std::shared_ptr<CloudDocumentStore> store_;
};

// Merges `patch` into `document`: nested objects merge, any other value replaces.
void mergeDocument(Json& document, const Json& patch);

} // namespace fleet
