#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// The names of the dependencies a composition root left unset in a service's dependency
// struct, for the root's own test: "SessionServices.pushStorage". A struct lists what its
// service needs in a `missing()` of its own; members that may stay empty are not named there.
class UnsetDependencies {
public:
    explicit UnsetDependencies(std::string_view owner) : owner_(owner) {}

    // Notes `name` when `value` (a pointer, a smart pointer or a function) is empty.
    template <class T>
    UnsetDependencies& need(const T& value, std::string_view name)
    {
        if (!value)
            names_.push_back(owner_ + "." + std::string(name));
        return *this;
    }
    std::vector<std::string> names() const { return names_; }

private:
    std::string owner_;
    std::vector<std::string> names_;
};

} // namespace fleet
