#include "Base/JsonScan.hpp"

#include <gtest/gtest.h>

#include <cstdio>

using namespace fleet;

namespace {

// Writes down every event a reader gives, with its kind and exact value, and stops when told.
struct Recorder : json::EventTypes {
    std::vector<std::string> events;
    std::size_t stopAt = SIZE_MAX;

    bool note(std::string event)
    {
        events.push_back(std::move(event));
        return events.size() < stopAt;
    }
    bool null() { return note("null"); }
    bool boolean(bool value) { return note(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) { return note("int " + std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) { return note("unsigned " + std::to_string(value)); }
    bool number_float(number_float_t value, const string_t& text)
    {
        char exact[64];
        std::snprintf(exact, sizeof exact, "%a", value);
        return note("float " + std::string(exact) + " " + text);
    }
    bool string(string_t& value)
    {
        // Taken, as the poll's reader takes its strings.
        return note("string " + std::move(value));
    }
    bool binary(binary_t&) { return note("binary"); }
    bool start_object(std::size_t size) { return note("{ " + std::to_string(size)); }
    bool key(string_t& name) { return note("key " + name); }
    bool end_object() { return note("}"); }
    bool start_array(std::size_t size) { return note("[ " + std::to_string(size)); }
    bool end_array() { return note("]"); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return note("error"); }
};

// The value's kind at every level, which equality of values does not compare (1 == 1.0).
std::string shape(const Json& value)
{
    std::string text = std::to_string(static_cast<int>(value.type()));
    if (value.is_structured())
        for (const auto& [key, element] : value.items())
            text += "(" + key + ":" + shape(element) + ")";
    return text;
}

} // namespace

// The quick reader gives the library's events exactly, value for value and kind for kind, for
// every text it reads whole, and leaves the others (including all that are no JSON) to the
// library; the values read agree with the library's, also where the text is left to it.
TEST(JsonScan, GivesTheLibrarysEventsOrLeavesTheTextToIt)
{
    struct Case {
        std::string text;
        bool readWhole;
    };
    const Case cases[] = {
        // What the stores and the server write.
        {R"({"id":12,"nm":"Unit 12","pos":{"x":37.600100000000005,"y":55.7,"z":140,"s":0,"t":1700000010.0},"l":[1,[],{}]})",
         true},
        {R"([{"configuration":"{}","id":1,"name":"sensor 0","value":"0"},{"a":null,"b":true,"c":false}])", true},
        {" \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } } \n", true},
        {R"({"a":1,"a":{"b":2},"a":[3]})", true},
        {R"("\"\\\/\b\f\n\r\t" )", true},
        {"\"Автомобиль № 5 — 東京 😀\"", true},
        {"[0,-0,7,-7,1.5,-1.5e3,1E+2,2e-2,0.0,123456789012345678]", true},
        {"[9223372036854775807,-9223372036854775808,18446744073709551615]", true},
        {"[18446744073709551616,-9223372036854775809,1e308,4.9e-324]", true},
        {"\"\x7f\"", true},
        {"0", true},
        {"true", true},
        {"\"\"", true},
        {"{}", true},
        {"[]", true},
        {"[-0.0,1e-7,0.1,1.7976931348623157e308,2.2250738585072014e-308,5e-324,100000000000000000000000]", true},
        {std::string(3000, '[') + std::string(3000, ']'), true},
        {R"({"a":{"b":{"c":[{"d":[[],[{}]]}]}}})", true},
        // Escapes of every length of character, as servers that escape all but ASCII write
        // them: in either case, a pair of surrogates for one character, at a text's start and
        // end, in member names, between UTF-8 and other escapes.
        {"\"\\u00e9\\ud83d\\ude00\"", true},
        {"\"\\u0000 \\u0041\\u001f\\u007f\"", true},
        {R"(["\u0416\u0435\u043B\u0442\u044B\u0439 \u2116 5","\u20ac\uFFFF\uffff\u0800\u07ff\u0080"])", true},
        {R"(["\uD83D\uDE9A","\ud800\udc00","\udbff\udfff","x\ud83e\udd14y"])", true},
        {R"({"\u006e\u006D":"\u00c9","n\u00e9":1,"\u0416":{"\ud83d\ude00":[]},"nm":"\u005c\u0022\u002f"})", true},
        {"\"\xd0\x96\\u0416\xd0\x96\\n\\u0416\\t\xf0\x9f\x98\x80\\ud83d\\ude00\\\\u0041\"", true},
        {R"({"a":"\u0041","a":"\u0042"})", true},
        // Left to the library: it reads these, this reader does not.
        {"\xEF\xBB\xBF{\"a\":1}", false},
        {"[1e400]", false},
        {"[1e-400]", false},
        // No JSON at all, also where the library is the one to say so.
        {"", false},
        {"\"\\ud800\"", false},
        {"\"\\u00\"", false},
        // Escapes that the library refuses: a lone or broken surrogate, a digit that is no
        // hexadecimal one, an escape cut short.
        {R"(["\ud83d"])", false},
        {R"(["\ude00\ud83d"])", false},
        {R"(["\ud83d\u0041"])", false},
        {R"(["\ud83d\ud83d"])", false},
        {R"(["\ud83d\n"])", false},
        {R"(["\ud83dx\ude00"])", false},
        {R"(["\ud83d\ude0g"])", false},
        {R"(["\u00g9"])", false},
        {R"(["\u 0e9"])", false},
        {R"(["\U00e9"])", false},
        {R"({"\udc00":1})", false},
        {"\"\\u00e\"", false},
        {"\"\\ud83d\\ude0", false},
        {"\"\\ud83d\\", false},
        {"\"\\u", false},
        {std::string(100, '[') + std::string(99, ']'), false},
        {"   ", false},
        {"{", false},
        {"[1,]", false},
        {R"({"a":1,})", false},
        {R"({"a" 1})", false},
        {R"({1:2})", false},
        {"[01]", false},
        {"[1.]", false},
        {"[.5]", false},
        {"[1e]", false},
        {"[-]", false},
        {"[+1]", false},
        {"[tru]", false},
        {"[nul, 1]", false},
        {"{} {}", false},
        {"[1] x", false},
        {"\"a\nb\"", false},
        {"\"\x1f\"", false},
        {"\"\\x\"", false},
        {"\"abc", false},
        {"\"\xC0\x80\"", false},
        {"\"\xED\xA0\x80\"", false},
        {"\"\xF4\x90\x80\x80\"", false},
        {"\"\xE2\x82\"", false},
        {"\"\xE0\x80\x80\"", false},
        {"\"\xF0\x80\x80\x80\"", false},
        {"\"\x80\"", false},
        {"[1]]", false},
        {"{\"a\":1]", false},
    };
    for (const auto& c : cases) {
        Recorder quick, library;
        const bool read = json::scan(c.text, quick);
        EXPECT_EQ(read, c.readWhole) << c.text;
        Json::sax_parse(c.text, &library);
        if (read) {
            EXPECT_EQ(quick.events, library.events) << c.text;
        }

        const Json expected = Json::parse(c.text, nullptr, false);
        const Json value = json::readDocument(c.text);
        EXPECT_EQ(value.is_discarded(), expected.is_discarded()) << c.text;
        if (!expected.is_discarded()) {
            EXPECT_EQ(value, expected) << c.text;
            EXPECT_EQ(shape(value), shape(expected)) << c.text;
        }
    }
}

// Every character that an escape can spell, one escape or a pair of surrogates each, with
// digits in either case, reads as the library reads it.
TEST(JsonScan, ReadsEveryEscapedCharacterAsTheLibraryDoes)
{
    for (const char* digits : {"%04x", "%04X"}) {
        std::string text = "\"";
        auto escape = [&](unsigned unit) {
            char written[8];
            std::snprintf(written, sizeof written, digits, unit);
            text += "\\u";
            text += written;
        };
        for (unsigned code = 0; code <= 0x10FFFF; ++code) {
            if (code >= 0xD800 && code <= 0xDFFF)
                continue;
            if (code < 0x10000) {
                escape(code);
            } else {
                escape(0xD800 + ((code - 0x10000) >> 10));
                escape(0xDC00 + ((code - 0x10000) & 0x3FF));
            }
        }
        text += '"';
        json::ValueBuilder builder;
        ASSERT_TRUE(json::scan(text, builder)) << digits;
        const Json read = builder.take();
        ASSERT_TRUE(read.is_string());
        EXPECT_TRUE(read == Json::parse(text)) << digits;
    }
}

// A handler that stops the reading stops it where it said so, and the text is then the
// library's to read.
TEST(JsonScan, StopsWhenTheHandlerSaysSo)
{
    for (std::size_t stopAt : {1, 3, 6}) {
        Recorder quick;
        quick.stopAt = stopAt;
        EXPECT_FALSE(json::scan(R"({"a":[1,2,{"b":"c"}],"d":null})", quick)) << stopAt;
        EXPECT_EQ(quick.events.size(), stopAt);
    }
}
