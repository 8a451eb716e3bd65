#pragma once

#include "Models/Item.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace fleet {

// Writes JSON text exactly as `Json::dump()` writes the same document (keys in the order the
// caller gives them, which must be the sorted order a dumped object has), without building
// the document first. The poll writes a unit's moving state this way, thousands of times per
// reply, so that an unchanged value gives the very text that is stored and is not written.
class JsonText {
public:
    // A member name written in the code, made into its text with the separator before it and
    // the colon after it when compiling; a name that would need escapes does not compile.
    class Name {
    public:
        template <std::size_t size>
        consteval Name(const char (&name)[size]) : length_(size + 3)
        {
            static_assert(size + 3 <= sizeof(text_), "a member name this long is not written from the code");
            text_[0] = ',';
            text_[1] = '"';
            for (std::size_t i = 0; i + 1 < size; ++i) {
                if (name[i] == '"' || name[i] == '\\' || static_cast<unsigned char>(name[i]) < 0x20)
                    throw "a member name from the code needs no escapes";
                text_[i + 2] = name[i];
            }
            text_[size + 1] = '"';
            text_[size + 2] = ':';
        }

    private:
        friend class JsonText;
        std::array<char, 40> text_{};
        std::size_t length_;
    };

    // The text is whole in `out` once the writer is gone.
    explicit JsonText(std::string& out) : out_(out) {}
    ~JsonText() { flush(); }
    JsonText(const JsonText&) = delete;
    JsonText& operator=(const JsonText&) = delete;

    JsonText& beginObject();
    JsonText& endObject();
    JsonText& beginArray();
    JsonText& endArray();
    // The member name of the next value, one from the code or any other text.
    JsonText& key(const Name& name);
    template <class Text>
    requires(!std::is_array_v<Text> &&
             std::is_convertible_v<const Text&, std::string_view>) JsonText& key(const Text& name)
    {
        return anyKey(name);
    }

    JsonText& value(std::string_view text);
    JsonText& value(const std::string& text) { return value(std::string_view(text)); }
    JsonText& value(const char* text) { return value(std::string_view(text)); }
    JsonText& value(double number);
    JsonText& value(std::int64_t number);
    JsonText& value(bool flag);
    JsonText& null();
    template <class T>
    JsonText& value(const std::optional<T>& optional)
    {
        return optional ? value(*optional) : null();
    }

private:
    JsonText& anyKey(std::string_view name);
    void separate();
    // Writes the text as a JSON string, then `after` when it is not 0; false when the text
    // needed escapes, and `after` is then left to the caller.
    bool quoted(std::string_view text, char after);
    void escaped(std::string_view text);

    // The small pieces gather in a buffer of the writer's own, handed on in one copy when it
    // fills: a piece then takes a copy of a size known when compiling, not a string's append.
    void put(const char* data, std::size_t size)
    {
        if (size > pending_.size() - used_) {
            flush();
            if (size > pending_.size()) {
                out_.append(data, size);
                return;
            }
        }
        std::memcpy(pending_.data() + used_, data, size);
        used_ += size;
    }
    void put(std::string_view text) { put(text.data(), text.size()); }
    void put(char c)
    {
        if (used_ == pending_.size())
            flush();
        pending_[used_++] = c;
    }
    // Room for `size` bytes in the buffer, written there by the caller.
    char* room(std::size_t size)
    {
        if (size > pending_.size() - used_)
            flush();
        return pending_.data() + used_;
    }
    void flush()
    {
        out_.append(pending_.data(), used_);
        used_ = 0;
    }

    std::string& out_;
    bool first_ = true;
    std::size_t used_ = 0;
    std::array<char, 512> pending_;
};

// The stored text of a unit's moving state, the same as the dump of the stored parts
// (`RlmPosition::init`, `RlmSensor::init`, `RlmMessageParam::init`).
std::string storedPositionText(const Position& position);
std::string storedSensorsText(const std::vector<Sensor>& sensors);
std::string storedMessageParamsText(const std::vector<MessageParam>& params);
// Only the counters that are given: the stored counter keeps the others.
std::string storedCounterPatchText(const Counter& counter);

// The merge patch of a JSON object by another, written as SQLite's json_patch writes it
// (members in the target's order, new ones after them, a null in the patch removing one,
// every value's text as it was), for objects whose values are all plain: none for anything
// else, which the caller leaves to json_patch. Merging a poll's counters this way takes a
// fraction of the time the general patch takes.
std::optional<std::string> patchedFlatObject(std::string_view target, std::string_view patch);

} // namespace fleet
