#pragma once

#include "features/auth/auth_controller.h"

#include <QtQml/qqml.h>

namespace corvanel {

// The sign-in page's controller, made by the page on the application's state.
struct AuthControllerForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::AuthController)
    QML_NAMED_ELEMENT(AuthController)
};

} // namespace corvanel
