#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

// The route table as the shell's views read it: the tabs of the sidebar and the tab bar, and for a
// path of the router the view that shows it, the properties that view is made with, and its names.
class ShellRoutes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The shell's branches in order, each {label, icon, selectedIcon}.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

public:
    using QObject::QObject;

    static QVariantList tabs();

    // The address of the view that shows `path`; empty for paths the shell does not show.
    Q_INVOKABLE static QString viewOf(const QString &path);
    // What that view is made with: the path's id under the view's own name for it, and the path
    // itself for section pages.
    Q_INVOKABLE static QVariantMap viewPropertiesOf(const QString &path);
    Q_INVOKABLE static QString titleOf(const QString &path);
    Q_INVOKABLE static QString iconOf(const QString &path);
    // One sentence on what the section holds.
    Q_INVOKABLE static QString summaryOf(const QString &path);
    // The title of the page below `path` in its branch; empty on a branch's first page.
    Q_INVOKABLE static QString backLabelOf(const QString &path);
    // How many pages two stacks share from the bottom: a view keeps those and replaces the rest.
    Q_INVOKABLE static int sharedDepth(const QStringList &shown, const QStringList &wanted);

    // The rows whose view is missing from the program's resources: a page that cannot be shown is
    // a start-up error, not a blank page when someone goes there.
    static QStringList missingViews();
};

} // namespace corvanel
