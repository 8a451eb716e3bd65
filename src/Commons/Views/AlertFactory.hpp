#pragma once

#include "AlertController.hpp"

#include <optional>

namespace fleet {

// The styled system alert that most screens show: the title in 17 pt and the message in
// 13 pt, both in "dark_gray_5". The caller adds its actions and presents it.
class AlertFactory {
public:
    // An absent title or message becomes the empty text, still styled.
    static std::shared_ptr<AlertController> makeAlert(const std::optional<QString>& title,
                                                      const std::optional<QString>& message);
};

} // namespace fleet
