#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

// The switcher offers a search field only from this many active clients on.
inline constexpr int switcherSearchFrom = 7;

// Whether a client's name is found by the switcher's search: a plain substring test ignoring case;
// an empty search finds every client.
bool switcherMatches(const QString &name, const QString &search);
// How the switcher button is announced: "Current client: Bloom Bakery. Switch client".
QString switcherButtonAccessibleName(const QString &label);

// The switcher sheet's rows: the active clients (its source, with a "name" role) that match the search.
// "All clients" heads the list only while the search is empty.
class ClientSwitcherModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool showsSearch READ showsSearch NOTIFY showsSearchChanged)
    Q_PROPERTY(bool showsAllClients READ showsAllClients NOTIFY searchChanged)
    // The clients the search leaves.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ClientSwitcherModel(QObject *parent = nullptr);

    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    bool showsSearch() const;
    bool showsAllClients() const { return m_search.isEmpty(); }
    int count() const { return rowCount(); }

Q_SIGNALS:
    void searchChanged();
    void showsSearchChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void watchSource();
    int nameRole() const;

    QString m_search;
    bool m_showsSearch = false;
};

// The texts of the client views that come from rules, for QML.
class ClientTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString zoneLabel(const QString &zone);
    Q_INVOKABLE static QString switcherButtonName(const QString &label) { return switcherButtonAccessibleName(label); }
};

} // namespace corvanel
