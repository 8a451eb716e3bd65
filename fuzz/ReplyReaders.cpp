#include "ReplyReaders.hpp"

#include "App/ConfigManager.hpp"
#include "Network/ActionFactory.hpp"
#include "Network/ErrorParser.hpp"
#include "Network/GisUrlHelper.hpp"
#include "Network/MessageApiResponse.hpp"
#include "Network/ReplyParsers.hpp"

namespace fleet::fuzz {

namespace {

template <class Parser>
void parseWith(const Json& reply)
{
    Parser parser;
    parser.parse(reply);
}

// A configuration with every default, so the readers need no file.
const ConfigManager& defaults()
{
    static const ConfigManager config("/nonexistent/config.json");
    return config;
}

} // namespace

const std::vector<ReplyReader>& replyReaders()
{
    static const std::vector<ReplyReader> readers = {
        {"ErrorParser", parseWith<ErrorParser>},
        {"ItemUpdateParser", parseWith<ItemUpdateParser>},
        {"SearchParser", parseWith<SearchParser>},
        {"PropertyUpdateParser", parseWith<PropertyUpdateParser>},
        {"EventUpdatesParser", parseWith<EventUpdatesParser>},
        {"EventsParser", parseWith<EventsParser>},
        {"GeozonesInfoParser", [](const Json& reply) { GeozonesInfoParser(1).parse(reply); }},
        {"MessageApiResponse",
         [](const Json& reply) {
             MessageApiResponse::readReply(NetworkResult::success(reply), [](const auto&, const auto&) {});
         }},
        {"parseEventUpdatesResult",
         [](const Json& reply) { ActionFactory::parseEventUpdatesResult(NetworkResult::success(reply), [](const auto&) {}); }},
        {"parseEventsResult",
         [](const Json& reply) { ActionFactory::parseEventsResult(NetworkResult::success(reply), [](const auto&) {}); }},
        {"GisUrlHelper",
         [](const Json& reply) {
             GisUrlHelper helper;
             helper.update(reply, defaults());
             (void)helper.url(GisServiceType::render, defaults());
         }},
    };
    return readers;
}

} // namespace fleet::fuzz
