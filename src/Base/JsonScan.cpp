/*
 * Builds a tree with the quick scanner, falling back to the library's own parser.
 */
#include "Base/JsonScan.hpp"

namespace fleet::json {

Json readDocument(std::string_view text)
{
    ValueBuilder builder;
    if (scan(text, builder))
        return builder.take();
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace fleet::json
