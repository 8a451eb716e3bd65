#include "Base/JsonScan.hpp"

namespace fleet::json {

Json readDocument(std::string_view text)
{
    Json value;
    // The library's own builder, so that the value is built as its reader builds it.
    nlohmann::detail::json_sax_dom_parser<Json> builder(value, false);
    if (scan(text, builder))
        return value;
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace fleet::json
