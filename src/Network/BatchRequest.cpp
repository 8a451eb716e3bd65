/*
 * Packs several calls into one record and deals the reply array back to them by position. Two
 * paths do the dealing: the handler installed by make() works on a decoded reply, while
 * replyBytesHandler() cuts the raw text into elements and lets calls with a reader take theirs
 * directly. The second falls back to the first, with the whole body, as soon as an element is not
 * read exactly. On both, the calls hear first, in order, and the batch completion last. The
 * handlers hold the batch weakly, so it must stay alive until the reply is dealt out.
 */
#include "BatchRequest.hpp"

#include "Base/JsonScan.hpp"
#include "NetworkRequestPerformer.hpp"

#include <algorithm>

namespace fleet {

namespace {

// The elements of a JSON array text, each from its first byte to its last, found by the
// text's structure alone; none when the text is no array of that shape. Whether each
// element is JSON is for its reader to find.
std::optional<std::vector<std::string_view>> arrayElements(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    auto space = [&] {
        while (p != end && json::detail::isSpace(*p))
            ++p;
    };
    // Past the string that opens at `p`; false when it does not close.
    auto string = [&] {
        // A backslash takes the next byte with it, so an escaped quote does not end the string; a
        // text that stops right after the backslash is unclosed.
        for (++p; p != end && *p != '"'; ++p)
            if (*p == '\\' && ++p == end)
                return false;
        if (p == end)
            return false;
        ++p;
        return true;
    };
    std::vector<std::string_view> elements;
    space();
    if (p == end || *p != '[')
        return std::nullopt;
    ++p;
    space();
    if (p != end && *p == ']') {
        ++p;
        space();
        return p == end ? std::optional(std::move(elements)) : std::nullopt;
    }
    while (true) {
        const char* start = p;
        if (p == end)
            return std::nullopt;
        // Brackets of both kinds share one depth count, and strings are stepped over whole, so a
        // bracket inside a text does not count. For `[{"a":"]"},7]` the elements are `{"a":"]"}`
        // and `7`. A mismatched pair such as `{]` passes here and is left to the element's reader.
        if (*p == '{' || *p == '[') {
            int depth = 0;
            do {
                if (*p == '"') {
                    if (!string())
                        return std::nullopt;
                    // Goes to the loop condition with `p` already past the closing quote; the
                    // `++p` below would skip a byte.
                    continue;
                }
                if (*p == '{' || *p == '[')
                    ++depth;
                else if (*p == '}' || *p == ']')
                    --depth;
                ++p;
            } while (depth > 0 && p != end);
            if (depth > 0)
                return std::nullopt;
        } else if (*p == '"') {
            if (!string())
                return std::nullopt;
        } else {
            while (p != end && !json::detail::isSpace(*p) && *p != ',' && *p != ']' && *p != '}' && *p != '[' &&
                   *p != '{' && *p != '"')
                ++p;
            // No byte taken means that a value is missing, as after the last comma in `[1,]`.
            if (p == start)
                return std::nullopt;
        }
        elements.emplace_back(start, static_cast<std::size_t>(p - start));
        space();
        if (p == end)
            return std::nullopt;
        if (*p == ']') {
            ++p;
            space();
            return p == end ? std::optional(std::move(elements)) : std::nullopt;
        }
        if (*p != ',')
            return std::nullopt;
        ++p;
        space();
    }
}

template <class ResultFor>
void completeEach(const std::vector<std::shared_ptr<NetworkRequestProtocol>>& requests, const ResultFor& resultFor)
{
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (auto completion = requests[i]->completionHandler())
            completion(resultFor(i));
}

} // namespace

std::optional<BatchRequest::BatchRequestFlag> BatchRequest::flagFromRawValue(std::int64_t rawValue)
{
    if (rawValue == 0)
        return BatchRequestFlag::executeAll;
    if (rawValue == 1)
        return BatchRequestFlag::exitOnError;
    return std::nullopt;
}

std::shared_ptr<BatchRequest> BatchRequest::make(std::string server, std::optional<std::string> sid,
                                                 BatchRequestFlag flag, URLRequestType urlRequestType,
                                                 NetworkCompletionHandler batchCompletionHandler,
                                                 double timeoutInterval)
{
    std::shared_ptr<BatchRequest> batch(new BatchRequest());
    batch->self_ = batch;
    batch->server_ = std::move(server);
    batch->sid_ = std::move(sid);
    batch->flag_ = flag;
    batch->urlRequestType_ = urlRequestType;
    batch->timeoutInterval_ = timeoutInterval;
    batch->batchCompletion_ = std::move(batchCompletionHandler);
    // Capturing the batch strongly would make it own itself through its completionHandler_ and
    // leak.
    batch->completionHandler_ = [weakBatch = std::weak_ptr<BatchRequest>(batch)](const NetworkResult& result) {
        auto self = weakBatch.lock();
        if (!self)
            return;
        const auto& batchCompletion = self->batchCompletion_;
        if (const auto* error = result.errorIf()) {
            completeEach(self->requests, [error](std::size_t) { return NetworkResult::failure(*error); });
        } else if (result.value().is_array()) {
            const Json& replies = result.value();
            // Each call reads its element in the reply, which outlives the calls' handlers.
            completeEach(self->requests, [&replies](std::size_t i) {
                // With three calls and two replies, the third call gets notFoundInBatch, while the
                // batch completion below still gets the array.
                return i < replies.size() ? NetworkResult::borrowing(replies[i])
                                          : NetworkResult::failure(
                                                NetworkRequestError::of(NetworkRequestError::Kind::notFoundInBatch));
            });
        } else {
            // A reply that is no array cannot be dealt out, so the calls and the batch completion
            // share one decoding error; returning here keeps the batch completion from also
            // getting `result` as a success.
            const auto failure =
                NetworkResult::failure(NetworkRequestError::of(NetworkRequestError::Kind::errorDecodingJson));
            completeEach(self->requests, [&failure](std::size_t) { return failure; });
            if (batchCompletion)
                batchCompletion(failure);
            return;
        }
        if (batchCompletion)
            batchCompletion(result);
    };
    return batch;
}

ReplyBytesReading BatchRequest::decodedReading(const std::string& body, NetworkCompletionHandler completion)
{
    // The result borrows `reply`, so a completion must copy whatever it wants to keep after it
    // returns.
    return NetworkRequestPerformer::decodedReading(body, [completion = std::move(completion)](Json&& reply) {
        if (completion)
            completion(NetworkResult::borrowing(reply));
    });
}

ReplyBytesHandler BatchRequest::replyBytesHandler() const
{
    // With no reader among the calls the handler is empty. The calls are examined when this method
    // is called, so `requests` must be filled by then.
    if (std::none_of(requests.begin(), requests.end(),
                     [](const auto& request) { return request && request->batchElementReader(); }))
        return {};
    return [weak = self_](const std::string& body) -> ReplyBytesReading {
        auto self = weak.lock();
        if (!self)
            return decodedReading(body, {});
        // The verdict on the whole reply comes before any call hears of it: each element is
        // read first, and only a reply that every reader read exactly is handed on from here.
        if (body.empty() || json::nestsDeeperThan(body, NetworkRequestPerformer::maxReplyDepth))
            return decodedReading(body, self->completionHandler_);
        auto elements = arrayElements(body);
        if (!elements)
            return decodedReading(body, self->completionHandler_);
        struct Read {
            std::vector<std::function<void()>> steps;
            Json replies = Json::array();
        };
        auto read = std::make_shared<Read>();
        read->steps.resize(elements->size());
        read->replies.get_ref<Json::array_t&>().reserve(elements->size());
        for (std::size_t i = 0; i < elements->size(); ++i) {
            // Elements beyond the last call have no request; they are still parsed, so the batch
            // completion gets the full array.
            const auto& request = i < self->requests.size() ? self->requests[i] : nullptr;
            if (auto reader = request ? request->batchElementReader() : BatchElementReader()) {
                auto step = reader((*elements)[i]);
                // A reader that declines its element sends the entire reply down the decoded path.
                // Nothing has been delivered yet, so no call hears twice; the steps gathered so
                // far are dropped without being run.
                if (!step)
                    return decodedReading(body, self->completionHandler_);
                read->steps[i] = std::move(*step);
                // The null keeps later elements at their own index, on which the dealing below
                // relies.
                read->replies.push_back(nullptr);
                continue;
            }
            json::ValueBuilder builder;
            if (!json::scan((*elements)[i], builder))
                return decodedReading(body, self->completionHandler_);
            read->replies.push_back(builder.take());
        }
        return {true, std::nullopt, [weak, read] {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    const Json& replies = read->replies;
                    for (std::size_t i = 0; i < self->requests.size(); ++i) {
                        if (i < replies.size() && read->steps[i]) {
                            // Emptying the slot first lets go of what the step holds as soon as it
                            // returns, rather than when `read` goes.
                            std::exchange(read->steps[i], {})();
                        } else if (auto completion = self->requests[i]->completionHandler()) {
                            completion(i < replies.size() ? NetworkResult::borrowing(replies[i])
                                                          : NetworkResult::failure(NetworkRequestError::of(
                                                                NetworkRequestError::Kind::notFoundInBatch)));
                        }
                    }
                    if (self->batchCompletion_)
                        self->batchCompletion_(NetworkResult::borrowing(replies));
                }};
    };
}

// The batch goes out as one send, so repeating it would repeat the calls in it: a single call that
// forbids this binds the rest. An empty batch gives false.
bool BatchRequest::sendsAtMostOnce() const
{
    return std::any_of(requests.begin(), requests.end(),
                       [](const auto& request) { return request && request->sendsAtMostOnce(); });
}

// Entries follow the order of `requests`, since the reply is matched by index. A call without svc
// or params gets an entry lacking that key, not a null, and still takes up its place.
std::optional<Json> BatchRequest::params() const
{
    Json entries = Json::array();
    for (const auto& request : requests) {
        Json entry = Json::object();
        // Each call's params are already a copy of its own; they move into the entry.
        if (auto svc = request->svc())
            entry["svc"] = std::move(*svc);
        if (auto params = request->params())
            entry["params"] = std::move(*params);
        entries.push_back(std::move(entry));
    }
    return Json{{"params", std::move(entries)}, {"flags", static_cast<int>(flag_)}};
}

} // namespace fleet
