#pragma once

// The application state as the views see it: AppState is the one object main made, and the objects it
// hands out are read through it, never made by a view.

#include "state/app_state.h"
#include "state/notifiers.h"
#include "state/record_models.h"
#include "state/navigator.h"
#include "state/router.h"
#include "state/file_download.h"
#include "data/repository.h"

#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

struct AppStateForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    static AppState *create(QQmlEngine *, QJSEngine *)
    {
        AppState *state = &AppState::current();
        QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
        return state;
    }
};

struct AuthNotifierForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::AuthNotifier)
    QML_NAMED_ELEMENT(AuthNotifier)
    QML_UNCREATABLE("Read it from AppState.")
};

struct MeNotifierForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::MeNotifier)
    QML_NAMED_ELEMENT(MeNotifier)
    QML_UNCREATABLE("Read it from AppState.")
};

struct SettingsNotifierForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::SettingsNotifier)
    QML_NAMED_ELEMENT(SettingsNotifier)
    QML_UNCREATABLE("Read it from AppState.")
};

struct SelectedClientNotifierForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::SelectedClientNotifier)
    QML_NAMED_ELEMENT(SelectedClientNotifier)
    QML_UNCREATABLE("Read it from AppState.")
};

struct SelectedPostNotifierForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::SelectedPostNotifier)
    QML_NAMED_ELEMENT(SelectedPostNotifier)
    QML_UNCREATABLE("Read it from AppState.")
};

struct FileDownloadForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::FileDownload)
    QML_NAMED_ELEMENT(FileDownload)
    QML_UNCREATABLE("Read it from the model that fetches the file.")
};

struct RouterForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::Router)
    QML_NAMED_ELEMENT(Router)
    QML_UNCREATABLE("Read it from AppState.")
};

struct NavigatorForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_UNCREATABLE("Read it from AppState.")
};

struct RepositoryForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::Repository)
    QML_NAMED_ELEMENT(Repository)
    QML_UNCREATABLE("Read it from AppState.")
};

struct ClientListModelForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::ClientListModel)
    QML_NAMED_ELEMENT(ClientListModel)
    QML_UNCREATABLE("Read it from AppState.")
};

struct ClientViewForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::ClientView)
    QML_VALUE_TYPE(clientView)
};

} // namespace corvanel
