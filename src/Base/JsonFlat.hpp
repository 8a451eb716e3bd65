#pragma once

// Objects of plain members read straight from their JSON text into a reused record, with no
// tree built: the stores keep long lists of such objects (a unit's sensors, its message
// parameters), and a tree of them costs an allocation for every member, and as much again to
// free it.

#include "Base/JsonScan.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fleet::json {

// The members of one object whose values are all plain: null, Booleans, numbers and texts. A
// later member of the same name replaces the earlier one, as in a tree.
class FlatRecord {
public:
    struct Value {
        enum class Kind {
            null,
            boolean,
            integer,
            unsignedInteger,
            floating,
            text
        };
        Kind kind = Kind::null;
        union {
            bool flag;
            Json::number_integer_t integer;
            Json::number_unsigned_t unsignedInteger;
            Json::number_float_t floating;
        };
        std::string text;

        Value() : integer(0) {}
        bool isText() const { return kind == Kind::text; }
        // The value as a value of the tree.
        Json json() const
        {
            switch (kind) {
            case Kind::null:
                return nullptr;
            case Kind::boolean:
                return flag;
            case Kind::integer:
                return integer;
            case Kind::unsignedInteger:
                return unsignedInteger;
            case Kind::floating:
                return floating;
            case Kind::text:
                return text;
            }
            return nullptr;
        }
    };

    // The member of the name; none when the object has no such member.
    const Value* find(std::string_view name) const
    {
        for (std::size_t i = 0; i < size_; ++i)
            if (members_[i].first == name)
                return &members_[i].second;
        return nullptr;
    }
    // The member's text; none when it is missing or not a text.
    const std::string* text(std::string_view name) const
    {
        const Value* value = find(name);
        return value && value->isText() ? &value->text : nullptr;
    }
    void clear() { size_ = 0; }
    // The slot of the member named `name`, for its value.
    Value& slot(const std::string& name)
    {
        for (std::size_t i = 0; i < size_; ++i)
            if (members_[i].first == name)
                return members_[i].second;
        if (size_ == members_.size())
            members_.emplace_back();
        auto& member = members_[size_++];
        // Objects of one list mostly name their members alike, in the same order.
        if (member.first != name)
            member.first = name;
        return member.second;
    }

private:
    // Slots are kept across objects, so that their texts' buffers are reused.
    std::vector<std::pair<std::string, Value>> members_;
    std::size_t size_ = 0;
};

namespace detail {

// Reading events of a flat object, or of a list of them, handed on object by object; any
// other shape stops the reading.
template <class Each>
class FlatReader : public EventTypes {
public:
    FlatReader(bool list, Each& each) : list_(list), each_(each) {}

    bool null()
    {
        return scalar(Kind::null, [](FlatRecord::Value&) {});
    }
    bool boolean(bool flag)
    {
        return scalar(Kind::boolean, [&](FlatRecord::Value& value) { value.flag = flag; });
    }
    bool number_integer(number_integer_t number)
    {
        return scalar(Kind::integer, [&](FlatRecord::Value& value) { value.integer = number; });
    }
    bool number_unsigned(number_unsigned_t number)
    {
        return scalar(Kind::unsignedInteger, [&](FlatRecord::Value& value) { value.unsignedInteger = number; });
    }
    bool number_float(number_float_t number, const string_t&)
    {
        return scalar(Kind::floating, [&](FlatRecord::Value& value) { value.floating = number; });
    }
    bool string(string_t& text)
    {
        return scalar(Kind::text, [&](FlatRecord::Value& value) { value.text.swap(text); });
    }
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t = 0)
    {
        if (depth_ != (list_ ? 1 : 0))
            return false;
        ++depth_;
        record_.clear();
        return true;
    }
    bool start_array(std::size_t = 0)
    {
        if (!list_ || depth_ != 0)
            return false;
        ++depth_;
        return true;
    }
    bool key(string_t& name)
    {
        key_.swap(name);
        return true;
    }
    bool end_object()
    {
        --depth_;
        return each_(static_cast<const FlatRecord&>(record_));
    }
    bool end_array()
    {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // Whether the text was the shape asked for.
    bool complete() const { return depth_ == 0; }

private:
    using Kind = FlatRecord::Value::Kind;
    bool inMember() const { return depth_ == (list_ ? 2 : 1); }
    template <class Set>
    bool scalar(Kind kind, Set set)
    {
        if (!inMember())
            return false;
        FlatRecord::Value& value = record_.slot(key_);
        value.kind = kind;
        set(value);
        return true;
    }

    bool list_;
    Each& each_;
    int depth_ = 0;
    FlatRecord record_;
    std::string key_;
};

} // namespace detail

// Reads a JSON list of flat objects, handing each object to `each(const FlatRecord&)` (which
// gives false to stop). False when the text is anything else or `each` stopped: a nested
// value, an element that is no object, text that is no JSON, or what `scan` leaves to the
// library. Objects may have been handed on before that; the caller then reads the text as a
// tree.
template <class Each>
bool readFlatList(std::string_view text, Each each)
{
    detail::FlatReader<Each> reader(true, each);
    return scan(text, reader) && reader.complete();
}

// The same for one flat object.
template <class Each>
bool readFlatObject(std::string_view text, Each each)
{
    detail::FlatReader<Each> reader(false, each);
    return scan(text, reader) && reader.complete();
}

} // namespace fleet::json
