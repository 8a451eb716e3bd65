#pragma once

#include <QPixmap>

namespace fleet {

// The white-label images of the sign-in screens, drawn sharp at the screen's scale.
enum class SignInImage {
    splashLogo,
    sideMenuLogo,
    close
};

QPixmap signInImage(SignInImage image, qreal devicePixelRatio);

} // namespace fleet
