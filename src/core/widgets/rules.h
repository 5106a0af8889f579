#pragma once

#include "core/breakpoints.h"
#include "core/theme/tokens.h"
#include "core/post_status.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvanel {

// How a sheet opens at a given window width.
enum class SheetForm { Dialog, BottomSheet, FullHeightSheet };

// The rules that decide what the shared pieces show: widths, forms, colours and labels. Exposed to
// QML as the singleton `DesignRules`; the views only lay out and animate what these decide.
class DesignRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Form { Dialog = int(SheetForm::Dialog), BottomSheet, FullHeightSheet };
    Q_ENUM(Form)

    static DesignRules *create(QQmlEngine *, QJSEngine *) { return new DesignRules; }

    // A wide window gets side-by-side layouts and centred dialogs.
    Q_INVOKABLE static bool isWide(double windowWidth) { return windowWidth >= breakpoints::wide; }
    static SheetForm sheetForm(double windowWidth, bool fullHeight);
    Q_INVOKABLE static int sheetFormOf(double windowWidth, bool fullHeight)
    {
        return int(sheetForm(windowWidth, fullHeight));
    }

    Q_INVOKABLE static QString statusLabel(const QString &status) { return corvanel::statusLabel(status); }
    Q_INVOKABLE static QString statusIcon(const QString &status) { return corvanel::statusIcon(status); }

    // The first bar of placeholder row `row`: 120, 160, 200, then again.
    Q_INVOKABLE static int skeletonBarWidth(int row);

    // A grouped row's title: red when destructive; plain ink when it does nothing or leads somewhere
    // (a trailing element or a chevron); accent when the row itself is the action.
    static QColor tileTitleColor(const TamvoColors &colors, bool destructive, bool tappable, bool trailing,
                                 bool chevron);
    Q_INVOKABLE static QColor tileTitleColorOf(const corvanel::TamvoColors &colors, bool destructive,
                                               bool tappable, bool trailing, bool chevron)
    {
        return tileTitleColor(colors, destructive, tappable, trailing, chevron);
    }

    // The client dot on an avatar of diameter `size`: 0.3 of it, kept between 7 and 12.
    Q_INVOKABLE static double clientDotSize(double size);
    // The letter shown for an account without a picture.
    Q_INVOKABLE static QString accountInitial(const QString &handle);
    // What accessibility reads for a platform value.
    Q_INVOKABLE static QString platformLabel(const QString &platform);
    // Pictures named by the server are loaded only over http or https; anything else is ignored.
    Q_INVOKABLE static QUrl safeImageUrl(const QString &address);
    // Which stored file a media thumbnail shows: with `full` the full-size file; otherwise the
    // thumbnail, or the full-size file for an image without one. Empty when there is nothing to show.
    Q_INVOKABLE static QString mediaFile(bool full, const QString &thumbUrl, const QString &fullUrl,
                                         const QString &kind);
    // An upload's progress as accessibility reads it: "42%".
    Q_INVOKABLE static QString percentLabel(double value);
};

} // namespace corvanel
