#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fleet {

// How an action ended, as the result banner shows it.
enum class ResultViewState {
    success,
    info,
    error
};

// The named palette colour of the banner in that state.
constexpr std::string_view backgroundColorName(ResultViewState state)
{
    switch (state) {
    case ResultViewState::success:
        return "green_1";
    case ResultViewState::info:
        return "dark_gray_2";
    case ResultViewState::error:
        return "red_1";
    }
    return "dark_gray_2";
}

// One banner's content on its way from a model to a screen.
struct ResultMessageModel {
    std::string message;
    ResultViewState state = ResultViewState::info;
    double executionTime = 0;
    std::optional<double> height;

    bool operator==(const ResultMessageModel&) const = default;
};

} // namespace fleet
