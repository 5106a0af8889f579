#pragma once

#include "data/models.h"
#include "state/record_models.h"

#include <QHash>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

class AppState;

// The posts of a list as its rows show them: each post of the source list with its PostRowView, made
// from the cached clients and accounts. Rows follow the source one by one; the views are made anew
// when the clients or accounts change and when `refresh` says the day may have turned.
class PostRowViewsModel : public QIdentityProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen's view model makes its rows.")
    // The rows lead with their client's dot and name: the list mixes clients.
    Q_PROPERTY(bool showClient READ showClient WRITE setShowClient NOTIFY showClientChanged)

public:
    enum Role
    {
        // The row's PostRowView, after every role of the source's rows.
        ViewRole = Qt::UserRole + 256,
    };

    PostRowViewsModel(AppState &state, PostRecordsModel &posts, QObject *parent = nullptr);

    bool showClient() const { return m_showClient; }
    void setShowClient(bool show);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Makes every row's view anew ("Today" may have become "Yesterday").
    void refresh();

Q_SIGNALS:
    void showClientChanged();

private:
    void takeAccounts();

    QPointer<AppState> m_state;
    QHash<QString, Account> m_accounts;
    bool m_showClient = true;
};

} // namespace corvanel
