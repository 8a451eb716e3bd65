#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace fleet {

// An optional value whose copies share one instance until one of them is changed. Meant for the
// long lists of an object that many snapshots hold at once (a unit's sensors): a copy costs a
// reference count, and every snapshot of one reading holds the same memory.
//
// Reading is const and may happen on any number of threads at once. `edit()` gives the value to
// change in place, copied first when another holder shares it; like an optional, one holder is
// changed on one thread at a time.
template <class T>
class SharedOptional {
public:
    using value_type = T;

    SharedOptional() = default;
    SharedOptional(std::nullopt_t) noexcept {}
    SharedOptional(T value) : value_(std::make_shared<T>(std::move(value))) {}
    SharedOptional(std::optional<T> value)
    {
        if (value)
            value_ = std::make_shared<T>(std::move(*value));
    }

    bool has_value() const noexcept { return value_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    T value_or(T otherwise) const { return value_ ? *value_ : std::move(otherwise); }
    // A copy as a plain optional, for an interface that takes one.
    std::optional<T> toOptional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    void reset() noexcept { value_.reset(); }
    template <class... Args>
    T& emplace(Args&&... args)
    {
        value_ = std::make_shared<T>(std::forward<Args>(args)...);
        return *value_;
    }

    // The value to change, an empty one when there is none; no other holder sees the change.
    T& edit()
    {
        if (!value_)
            value_ = std::make_shared<T>();
        else if (value_.use_count() > 1)
            value_ = std::make_shared<T>(*value_);
        return *value_;
    }

    // Whether the two hold the very same instance, which makes them equal without comparing.
    bool sharesWith(const SharedOptional& other) const noexcept { return value_ == other.value_; }

    friend bool operator==(const SharedOptional& a, const SharedOptional& b)
    {
        if (a.value_ == b.value_)
            return true;
        return a.value_ && b.value_ && *a.value_ == *b.value_;
    }
    friend bool operator==(const SharedOptional& a, const std::optional<T>& b)
    {
        return a.has_value() == b.has_value() && (!b || *a.value_ == *b);
    }
    friend bool operator==(const SharedOptional& a, const T& b) { return a.value_ && *a.value_ == b; }
    friend bool operator==(const SharedOptional& a, std::nullopt_t) noexcept { return !a.value_; }

private:
    std::shared_ptr<T> value_;
};

} // namespace fleet
