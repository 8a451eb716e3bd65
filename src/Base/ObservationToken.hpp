/*
 * Owns one cancel function and runs it at most once, when the token is reset, destroyed or
 * assigned over; a move hands that duty on and leaves the old token empty.
 */
#pragma once

#include <functional>
#include <utility>

namespace fleet {

// Keeps an observation alive; the observation ends when the token is released or reset.
class ObservationToken {
public:
    ObservationToken() = default;
    explicit ObservationToken(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~ObservationToken() { reset(); }
    ObservationToken(ObservationToken&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    ObservationToken& operator=(ObservationToken&& other) noexcept
    {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    ObservationToken(const ObservationToken&) = delete;
    ObservationToken& operator=(const ObservationToken&) = delete;

    void reset()
    {
        // The member is emptied before the call, so a cancel function that comes back to this
        // token finds nothing to run again.
        if (auto cancel = std::exchange(cancel_, nullptr))
            cancel();
    }
    explicit operator bool() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

} // namespace fleet
