/*
 * Feeds two lists to QML, the share links and the logins of one client, and sends the changes made
 * to them. Setting a client with another id, or another kind of link, asks for a reload;
 * `fetchPage` then turns the server's whole answer into records, and `data` builds a tile from a
 * record each time a role is read. New links go through `makeLink` and removals through
 * `deleteThenReread`. Neither edits rows: after success they invalidate the list. Both hold the
 * list weakly, since a call can outlast it.
 */
#include "features/clients/client_access_models.h"

#include "core/clock.h"
#include "core/debug_console.h"
#include "core/widgets/feedback.h"
#include "data/api/api_client.h"
#include "state/app_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <functional>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

// A list answer read record by record; anything the program cannot read fails the whole load, so that
// the section shows its error rather than a part of the list.
template <typename R> QList<R> recordsOf(const QJsonValue &answer)
{
    // An object or null in place of the list counts as unreadable, not as an empty list. An empty
    // array is fine and gives no records.
    if (!answer.isArray())
        throw ApiException::unreadable(200);
    try {
        return recordsFromJson<R>(answer.toArray());
    } catch (const RecordError &) {
        // A `RecordError` does not leave this function, so an awaiting load meets the same
        // exception type for a bad record as for an answer that is no array.
        throw ApiException::unreadable(200);
    }
}

// Sends a call that makes a new link. With the answer, the list is read again and, while it is still
// there, `show` gets the address under `key`. A refusal is an error notice while the list is there.
QCoro::Task<> makeLink(QPointer<ServerListModel> list, ApiClient &api, QString path, QJsonValue body, QString key,
                       std::function<void(const QString &)> show)
{
    try {
        const QJsonValue answer = co_await api.post(path, body);
        // The list can be destroyed while the answer is awaited. `show` must not run then, because
        // the callbacks passed in emit through their own weak pointer without checking it.
        if (!list)
            co_return;
        list->invalidate();
        show(answer[key].toString());
    } catch (const ApiException &e) {
        if (list)
            Feedback::instance()->showNotice(e.message(), true);
    }
}

// Deletes, then has the list read again; a failure is nobody's here and goes to the
// last-resort handling.
QCoro::Task<> deleteThenReread(QPointer<ServerListModel> list, ApiClient &api, QString path)
{
    // If this throws, the coroutine ends here and the list is not invalidated, so a failed delete
    // leaves the rows as they were.
    co_await api.deleteResource(path);
    if (list)
        list->invalidate();
}

QString clientPath(const QString &clientId)
{
    return u"/api/clients/"_s + ApiClient::segment(clientId);
}

} // namespace

// ---- ShareLinksModel

ShareLinksModel::ShareLinksModel(QObject *parent) : ShareLinksModel(AppState::current(), parent) {}

// The state is held by reference and has to outlive the model. The other constructor passes the
// current one.
ShareLinksModel::ShareLinksModel(AppState &state, QObject *parent) : ServerList(parent), m_state(state) {}

void ShareLinksModel::setClient(const ClientView &client)
{
    if (client == m_client)
        return;
    // Worked out before `m_client` is overwritten, since afterwards the two ids would be equal.
    // Another id needs other rows; a new name or zone under the same id keeps the rows and only
    // has their subtitles read again. That range needs at least one row, hence the test of
    // `count()`.
    const bool other = client.id != m_client.id;
    m_client = client;
    Q_EMIT clientChanged();
    if (other)
        reload();
    else if (count() > 0)
        // The zone dates the expiries.
        Q_EMIT dataChanged(index(0), index(count() - 1), {SubtitleRole});
}

void ShareLinksModel::setKind(const QString &kind)
{
    // `kind()` is empty until a kind is set, so setting an empty kind at the start neither signals
    // nor reloads. The `this->` is needed because the parameter hides the method.
    if (kind == this->kind())
        return;
    m_kind = LinkKind::of(kind);
    Q_EMIT kindChanged();
    reload();
}

QString ShareLinksModel::footer() const
{
    return m_kind ? m_kind->footer(m_client.name) : QString();
}

QHash<int, QByteArray> ShareLinksModel::roleNames() const
{
    return {{LinkIdRole, "linkId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}};
}

QVariant ShareLinksModel::data(const QModelIndex &index, int role) const
{
    if (!m_kind || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Nothing of the tile is stored: it follows from the record, the client's zone and the present
    // time. That is why a change of zone needs only `dataChanged` and no new request.
    const LinkTile tile = linkTileOf(rows().at(index.row()), m_kind->itemLabel, m_client.timezone, m_state.clock().now());
    switch (role) {
    case LinkIdRole:
        return tile.id;
    case TitleRole:
        return tile.title;
    case SubtitleRole:
        return tile.subtitle;
    default:
        return {};
    }
}

QCoro::Task<ShareLinksModel::Page> ShareLinksModel::fetchPage(QString /*cursor*/)
{
    // Reads `m_kind` unchecked, so `canRead()` must hold when a page is fetched. For the kind
    // "connect-links" the address ends in "/connect-links" below the client's own.
    const QString path = clientPath(m_client.id) + u'/' + m_kind->path;
    const QJsonValue answer = co_await m_state.api().get(path);
    co_return Page{listedLinks(recordsOf<ShareLink>(answer)), {}};
}

void ShareLinksModel::create()
{
    if (!canRead())
        return;
    // A copy, as `setKind` may run while the call is under way. The title and validity handed out
    // must belong to the link that was asked for; the message is likewise made now, with the
    // present client name.
    const LinkKind kind = *m_kind;
    // The label carries the local day of this computer, not the client's: at 23:30 UTC on 1 May, a
    // machine two hours ahead writes 2 May.
    const QJsonObject body{
        {u"label"_s, kind.newLabel(m_state.clock().now().toLocalTime().date())},
        {u"days"_s, kind.daysValid},
    };
    const QString message = shareLinkMessage(m_client.name);
    QPointer<ShareLinksModel> self(this);
    runDetached(makeLink(this, m_state.api(), clientPath(m_client.id) + u'/' + kind.path, body, u"url"_s,
                         [self, kind, message](const QString &url) {
                             Q_EMIT self->linkReady(kind.itemLabel, validFor(kind.daysValid), message, url);
                         }));
}

void ShareLinksModel::revoke(const QString &linkId)
{
    // The address is built from the kind and the link's id alone, so a kind is required here but a
    // client is not.
    if (!m_kind)
        return;
    runDetached(deleteThenReread(this, m_state.api(), u"/api/"_s + m_kind->path + u'/' + ApiClient::segment(linkId)));
}

// ---- ClientLoginsModel

ClientLoginsModel::ClientLoginsModel(QObject *parent) : ClientLoginsModel(AppState::current(), parent) {}

ClientLoginsModel::ClientLoginsModel(AppState &state, QObject *parent) : ServerList(parent), m_state(state) {}

void ClientLoginsModel::setClient(const ClientView &client)
{
    if (client == m_client)
        return;
    // Login tiles are made from the record alone, so a new name or zone under the same id leaves
    // the rows valid. `clientChanged` is enough to renew the footer and the invitation title.
    const bool other = client.id != m_client.id;
    m_client = client;
    Q_EMIT clientChanged();
    if (other)
        reload();
}

QHash<int, QByteArray> ClientLoginsModel::roleNames() const
{
    return {{LoginIdRole, "loginId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {OffersTurnOffRole, "offersTurnOff"}};
}

QVariant ClientLoginsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LoginTile tile = loginTileOf(rows().at(index.row()));
    switch (role) {
    case LoginIdRole:
        return tile.id;
    case TitleRole:
        return tile.title;
    case SubtitleRole:
        return tile.subtitle;
    case OffersTurnOffRole:
        return tile.offersTurnOff;
    default:
        return {};
    }
}

QCoro::Task<ClientLoginsModel::Page> ClientLoginsModel::fetchPage(QString /*cursor*/)
{
    const QJsonValue answer = co_await m_state.api().get(clientPath(m_client.id) + u"/users"_s);
    co_return Page{recordsOf<ClientLogin>(answer), {}};
}

std::optional<ClientLogin> ClientLoginsModel::loginById(const QString &id) const
{
    // Gives back a copy, so callers do not depend on rows that a reload may replace. An id that is
    // no longer listed gives nothing, and `newLink` and `turnOff` then do nothing.
    for (const ClientLogin &login : rows()) {
        if (login.id == id)
            return login;
    }
    return std::nullopt;
}

void ClientLoginsModel::sendInvitation(const QString &path, const QJsonValue &body, const QString &displayName)
{
    const QString message = loginLinkMessage(displayName);
    QPointer<ClientLoginsModel> self(this);
    // Serves both a first invitation and a renewed link, which differ only in path, body and name.
    // The address is read from "invite_url", where share links use "url".
    runDetached(makeLink(this, m_state.api(), path, body, u"invite_url"_s, [self, message](const QString &url) {
        Q_EMIT self->linkReady(u"Login link"_s, loginLinkValidity.toString(), message, url);
    }));
}

void ClientLoginsModel::invite(const QString &name, const QString &email)
{
    if (!canRead())
        return;
    const QJsonObject body{{u"email"_s, email.trimmed()}, {u"name"_s, name.trimmed()}};
    sendInvitation(clientPath(m_client.id) + u"/users"_s, body, inviteeName(name, email));
}

void ClientLoginsModel::newLink(const QString &loginId)
{
    const std::optional<ClientLogin> login = loginById(loginId);
    if (!login)
        return;
    // There is no body to send: the path already says which login gets the new link.
    sendInvitation(u"/api/users/"_s + ApiClient::segment(login->id) + u"/invite"_s, QJsonValue::Undefined,
                   login->displayName());
}

void ClientLoginsModel::turnOff(const QString &loginId)
{
    const std::optional<ClientLogin> login = loginById(loginId);
    if (!login)
        return;
    Feedback::instance()->confirmDestructive(
        u"Turn off"_s, u"They are signed out everywhere and can no longer sign in. A new link turns it back on."_s,
        turnOffTitle(*login),
        [self = QPointer<ClientLoginsModel>(this), path = u"/api/users/"_s + ApiClient::segment(login->id)](bool yes) {
            // The answer may come after the model has gone, and the state is reached through
            // `self`, so `self` is tested first. The path was fixed when the question was asked,
            // so a reload in between cannot change which login is meant.
            if (yes && self)
                runDetached(deleteThenReread(self.get(), self->m_state.api(), path));
        });
}

// ---- LinkClipboard

void LinkClipboard::copy(const QString &link)
{
    QGuiApplication::clipboard()->setText(link);
    Feedback::instance()->showNotice(u"Link copied"_s);
}

} // namespace corvanel
