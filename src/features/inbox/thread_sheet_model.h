#pragma once

#include "core/latest_call.h"
#include "features/inbox/inbox_rules.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;

// One conversation in the sheet: read when the sheet opens and after every change, which goes
// straight to the server and is followed by a fresh read of the conversation and of the inbox.
// Holds the reply being written, so that a refused reply keeps its text.
class ThreadSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString threadId READ threadId WRITE setThreadId NOTIFY threadIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The conversation could not be read; `error` holds the server's message, when there was one.
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(corvanel::InboxThread thread READ thread NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY stateChanged)
    // Each {text, fromUs, byline}, in the order the server gave.
    Q_PROPERTY(QVariantList messages READ messages NOTIFY stateChanged)
    Q_PROPERTY(bool canReply READ canReply NOTIFY stateChanged)
    Q_PROPERTY(QString replyNote READ replyNote NOTIFY stateChanged)
    Q_PROPERTY(int replyLimit READ replyLimit NOTIFY stateChanged)
    Q_PROPERTY(QString replyText READ replyText WRITE setReplyText NOTIFY replyTextChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

public:
    // On the state main made.
    explicit ThreadSheetModel(QObject *parent = nullptr);
    ThreadSheetModel(AppState &state, QObject *parent = nullptr);

    const QString &threadId() const { return m_threadId; }
    // Shows another conversation: read afresh, with an empty reply.
    void setThreadId(const QString &id);
    bool loading() const { return m_loading; }
    const QString &error() const { return m_error; }
    bool failed() const { return m_failed; }
    InboxThread thread() const { return InboxThread(m_json); }
    QString title() const;
    QString subtitle() const;
    QVariantList messages() const;
    bool canReply() const;
    QString replyNote() const;
    int replyLimit() const { return corvanel::replyLimit(thread().isDm()); }
    const QString &replyText() const { return m_replyText; }
    void setReplyText(const QString &text);
    bool sending() const { return m_sending; }

    // Reads the conversation again.
    Q_INVOKABLE void reload();
    // The label pills: the label, even the one already set.
    Q_INVOKABLE void setLabel(const QString &label);
    // "Mark handled", or "Move back to to do".
    Q_INVOKABLE void toggleHandled();
    // "Hide on Instagram", or "Unhide on Instagram" (comments only).
    Q_INVOKABLE void toggleHidden();
    // "Send": the reply without the white space around it, once, unless empty.
    Q_INVOKABLE void send();
    QCoro::Task<> sendTask();
    // "Open post": the post commented on, in the browser, when it is a web address.
    Q_INVOKABLE void openPost() const;
    // The next (1) or previous (-1) thread of the list on show, even once this one has left it;
    // false past its ends.
    Q_INVOKABLE bool step(int by);
    // The text cut to what the reply field takes.
    Q_INVOKABLE QString fitReply(const QString &text) const;

Q_SIGNALS:
    void threadIdChanged();
    void stateChanged();
    void replyTextChanged();
    void sendingChanged();
    void notice(const QString &message, bool error);

private:
    QCoro::Task<> load();
    // One change: the request, then the conversation and the inbox read again, then `done` as a
    // notice. A refusal is shown instead. `succeeded` runs once the server has accepted it.
    QCoro::Task<bool> act(QByteArray verb, QString path, QJsonObject body, QString done,
                          std::function<void()> succeeded = {});
    void change(QByteArray verb, QString suffix, QJsonObject body, QString done);
    // Keeps the list's order while this conversation is in it.
    void noteOrder();

    QPointer<AppState> m_state;
    QString m_threadId;
    QJsonObject m_json;
    bool m_loading = false;
    bool m_failed = false;
    QString m_error;
    QString m_replyText;
    bool m_sending = false;
    LatestCall m_reading;
    // The list on show as last seen with this conversation in it.
    QStringList m_seen;
};

} // namespace corvanel
