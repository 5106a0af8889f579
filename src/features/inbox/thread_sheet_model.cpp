/*
 * Shows one conversation and sends changes to it. setThreadId() clears the old content and load()
 * fetches the new JSON, from which the getters derive everything on each call. Label, handled and
 * hidden changes go through change() to act(), and replies through sendTask() to act(); after
 * success it reloads the conversation and refreshes the InboxStore. noteOrder() keeps a copy of
 * the list order so that step() still works when a change removes the thread from the list.
 */
#include "features/inbox/thread_sheet_model.h"

#include "core/debug_console.h"
#include "core/sign_in_window.h"
#include "data/api/api_client.h"
#include "features/inbox/inbox_store.h"
#include "state/app_state.h"

#include <QJsonArray>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace corvanel {

ThreadSheetModel::ThreadSheetModel(QObject *parent) : ThreadSheetModel(AppState::current(), parent) {}

ThreadSheetModel::ThreadSheetModel(AppState &state, QObject *parent) : QObject(parent), m_state(&state) {}

void ThreadSheetModel::setThreadId(const QString &id)
{
    if (id == m_threadId)
        return;
    m_threadId = id;
    // Emptied before reload(), since load() shows the loading state only when there is no
    // conversation to keep on show.
    m_json = {};
    noteOrder();
    setReplyText(QString());
    Q_EMIT threadIdChanged();
    reload();
}

QString ThreadSheetModel::title() const
{
    return u"@"_s + thread().author();
}

QString ThreadSheetModel::subtitle() const
{
    const InboxThread t = thread();
    return (t.isDm() ? u"Direct message to @"_s : u"Comment on @"_s) + t.accountHandle();
}

QVariantList ThreadSheetModel::messages() const
{
    // Dates read in English whatever the system language, but in the local time zone. Our own
    // message from 5 March, 14:07 local time, gets the byline "You · 5 Mar, 14:07"; an unparsable
    // date leaves the time blank.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    QVariantList messages;
    for (const QJsonValue &value : m_json.value(u"messages").toArray()) {
        const QJsonObject m = value.toObject();
        const bool ours = m.value(u"from_us").toBool();
        const auto at = Timestamp::parse(m.value(u"created_at").toString());
        const QString time = at ? english.toString(at->toDateTime().toLocalTime(), u"d MMM, HH:mm"_s) : QString();
        const QString who = ours ? u"You"_s : u"@"_s + m.value(u"author_handle").toString();
        messages.append(QVariantMap{{u"text"_s, m.value(u"text").toString()},
                                    {u"fromUs"_s, ours},
                                    {u"byline"_s, who + u" · "_s + time}});
    }
    return messages;
}

bool ThreadSheetModel::canReply() const
{
    // A missing or non-boolean value means no, which also covers the time before the conversation
    // has been read.
    const QJsonValue value = m_json.value(u"can_reply");
    return value.isBool() && value.toBool();
}

QString ThreadSheetModel::replyNote() const
{
    return m_json.value(u"reply_note").toString();
}

void ThreadSheetModel::setReplyText(const QString &text)
{
    if (text == m_replyText)
        return;
    m_replyText = text;
    Q_EMIT replyTextChanged();
}

void ThreadSheetModel::reload()
{
    runDetached(load());
}

QCoro::Task<> ThreadSheetModel::load()
{
    if (!m_state || m_threadId.isEmpty())
        co_return;
    const LatestCall::Ticket ticket = m_reading.start(this);
    // A conversation on show stays while it is read again.
    if (m_json.isEmpty()) {
        m_loading = true;
        m_failed = false;
        m_error.clear();
        Q_EMIT stateChanged();
    }
    // The outcome is collected in locals and copied to members only once the ticket is known to
    // hold, so a late answer for a previous thread cannot replace the current one.
    QJsonObject json;
    bool failed = false;
    QString error;
    try {
        const QJsonValue answer = co_await m_state->api().get(u"/api/inbox/"_s + ApiClient::segment(m_threadId));
        if (!answer.isObject())
            throw ApiException::unreadable(200);
        json = answer.toObject();
    } catch (const ApiException &e) {
        failed = true;
        error = e.message();
    }
    if (!ticket)
        co_return;
    m_loading = false;
    m_failed = failed;
    m_error = error;
    // A failed reread keeps the conversation already on show, next to the error.
    if (!failed)
        m_json = json;
    // The list may have been loaded during the wait, so its order is looked at again.
    noteOrder();
    Q_EMIT stateChanged();
}

QCoro::Task<bool> ThreadSheetModel::act(QByteArray verb, QString path, QJsonObject body, QString done,
                                        std::function<void()> succeeded)
{
    // Sheet and state are followed separately: if the sheet closes during the request, the inbox
    // is still refreshed after a success.
    QPointer<ThreadSheetModel> self(this);
    QPointer<AppState> state = m_state;
    if (!state)
        co_return false;
    try {
        if (verb == "PATCH")
            co_await state->api().patch(path, body);
        else
            co_await state->api().post(path, body);
    } catch (const ApiException &e) {
        if (self)
            Q_EMIT notice(e.message(), true);
        // Nothing is read again after a refusal, and succeeded does not run, which is what keeps
        // the text of a refused reply.
        co_return false;
    }
    if (self) {
        if (succeeded)
            succeeded();
        reload();
    }
    if (state)
        InboxStore::of(*state).refresh();
    if (self && !done.isEmpty())
        Q_EMIT notice(done, false);
    co_return true;
}

void ThreadSheetModel::change(QByteArray verb, QString suffix, QJsonObject body, QString done)
{
    if (m_threadId.isEmpty())
        return;
    // Built before the coroutine starts, so the request stays with this thread even if another is
    // opened meanwhile. An empty suffix addresses the thread itself, "/hide" its visibility.
    const QString path = u"/api/inbox/"_s + ApiClient::segment(m_threadId) + suffix;
    runDetached(act(std::move(verb), path, std::move(body), std::move(done)));
}

void ThreadSheetModel::setLabel(const QString &label)
{
    change("PATCH", QString(), QJsonObject{{u"label"_s, label}}, QString());
}

void ThreadSheetModel::toggleHandled()
{
    // The target follows from the status last read: "handled" becomes "open", and anything else
    // becomes "handled".
    const bool handled = thread().status() == u"handled";
    change("PATCH", QString(), QJsonObject{{u"status"_s, handled ? u"open"_s : u"handled"_s}},
           handled ? u"Moved back to to do"_s : u"Marked handled"_s);
}

void ThreadSheetModel::toggleHidden()
{
    const InboxThread t = thread();
    // Only comments can be hidden, so a direct message sends no request.
    if (t.isDm())
        return;
    change("POST", u"/hide"_s, QJsonObject{{u"hidden"_s, !t.hidden()}},
           t.hidden() ? u"Visible again"_s : u"Hidden from everyone but its author"_s);
}

void ThreadSheetModel::send()
{
    runDetached(sendTask());
}

QCoro::Task<> ThreadSheetModel::sendTask()
{
    // "  Thanks  " is sent as "Thanks", while a reply of spaces alone sends nothing. m_sending
    // stops a second press from posting the reply twice.
    const QString text = m_replyText.trimmed();
    if (text.isEmpty() || m_sending || m_threadId.isEmpty())
        co_return;
    m_sending = true;
    Q_EMIT sendingChanged();
    QPointer<ThreadSheetModel> self(this);
    const QString path = u"/api/inbox/"_s + ApiClient::segment(m_threadId) + u"/reply"_s;
    QJsonObject body;
    body.insert(u"text"_s, text);
    // The field is cleared from the callback, so only after the server has accepted the reply.
    // Capturing this is sound because act() runs the callback only while the sheet exists.
    co_await act(QByteArray("POST"), path, body, u"Sent"_s, [this] { setReplyText(QString()); });
    if (!self)
        co_return;
    // act() turns an ApiException into a false result, so a refused reply also gets here and can
    // be sent again.
    m_sending = false;
    Q_EMIT sendingChanged();
}

void ThreadSheetModel::openPost() const
{
    const QString url = thread().contextUrl();
    if (!url.isEmpty())
        SignInWindow::open(url);
}

void ThreadSheetModel::noteOrder()
{
    if (!m_state)
        return;
    // A list without this thread is ignored. When b leaves [a, b, c], shownIds becomes [a, c]
    // while m_seen keeps [a, b, c], so b's former place is still known.
    if (const QStringList &shown = InboxStore::of(*m_state).shownIds(); shown.contains(m_threadId))
        m_seen = shown;
}

bool ThreadSheetModel::step(int by)
{
    if (!m_state)
        return false;
    // The list may have changed since the last read, so the order is noted before a neighbour is
    // looked up in both lists.
    noteOrder();
    const auto next = neighbourOf(InboxStore::of(*m_state).shownIds(), m_seen, m_threadId, by);
    if (!next)
        return false;
    setThreadId(*next);
    return true;
}

QString ThreadSheetModel::fitReply(const QString &text) const
{
    // The limit depends on whether the thread is a direct message or a comment.
    return fitToLimit(text, replyLimit());
}

} // namespace corvanel
