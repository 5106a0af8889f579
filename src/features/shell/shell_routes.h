#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

// What the shell shows for a path of the router: which page, under which title, and how a view's
// page stack follows the router's.
class ShellRoutes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The pages the shell knows how to show; the rest are sections whose screens come with their own
    // views and meanwhile show their title and what they will hold.
    enum class Page
    {
        Unknown,
        Section,
        Posts,
        PostDetail,
    };
    Q_ENUM(Page)

    using QObject::QObject;

    Q_INVOKABLE static corvanel::ShellRoutes::Page pageOf(const QString &path);
    // The `id` of "/post/<id>" and "/settings/clients/<id>"; empty for other paths.
    Q_INVOKABLE static QString idOf(const QString &path);
    Q_INVOKABLE static QString titleOf(const QString &path);
    Q_INVOKABLE static QString iconOf(const QString &path);
    // One sentence on what the section holds.
    Q_INVOKABLE static QString summaryOf(const QString &path);
    // How many pages two stacks share from the bottom: a view keeps those and replaces the rest.
    Q_INVOKABLE static int sharedDepth(const QStringList &shown, const QStringList &wanted);
};

} // namespace corvanel
