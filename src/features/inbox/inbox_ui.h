#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

// The inbox's label names and colours, for its views.
class InboxUi : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The five labels in the order they are offered.
    Q_PROPERTY(QStringList labels READ labels CONSTANT)

public:
    using QObject::QObject;

    QStringList labels() const;
    Q_INVOKABLE QString labelName(const QString &label) const;
    // {background, foreground} of the label's pill in the mode.
    Q_INVOKABLE QVariantMap labelColors(const QString &label, bool dark) const;
};

} // namespace corvanel
