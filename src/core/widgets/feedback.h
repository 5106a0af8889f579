#pragma once

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace corvanel {

// Notices and destructive confirmations, for the whole program. The window's FeedbackHost shows
// what is asked here; without a host, a notice shows nowhere and a confirmation answers "no".
class Feedback : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool noticeVisible READ noticeVisible NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeMessage READ noticeMessage NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeError READ noticeError NOTIFY noticeChanged)
    // Grows with every notice, so a view can tell a new notice from the one it shows.
    Q_PROPERTY(int noticeSerial READ noticeSerial NOTIFY noticeChanged)
    // The label of the notice's one action ("Undo"); empty when it has none.
    Q_PROPERTY(QString noticeAction READ noticeAction NOTIFY noticeChanged)
    Q_PROPERTY(bool confirmOpen READ confirmOpen NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY confirmChanged)

public:
    static constexpr int kSuccessMs = 2600;
    static constexpr int kErrorMs = 5000;

    static Feedback *instance();
    static Feedback *create(QQmlEngine *, QJSEngine *);

    // Shows a notice in place of the one on screen: success for 2.6 s, error for 5 s.
    Q_INVOKABLE void showNotice(const QString &message, bool error = false);
    // A success notice with one action, which runs at most once and only while the notice is shown.
    void showNotice(const QString &message, const QString &actionLabel, std::function<void()> action);
    Q_INVOKABLE void showNoticeWithAction(const QString &message, const QString &actionLabel, const QJSValue &action);
    // The host's press of the notice's action: runs it and dismisses the notice.
    Q_INVOKABLE void runNoticeAction();
    Q_INVOKABLE void dismissNotice();

    // Asks before something destructive; `answer` gets true for `confirmLabel`, false for "Cancel"
    // or a click outside. Requests made while one is open wait their turn.
    void confirmDestructive(const QString &confirmLabel, const QString &message, const QString &title,
                            std::function<void(bool)> answer);
    Q_INVOKABLE void confirmDestructive(const QString &confirmLabel, const QString &message,
                                        const QString &title, const QJSValue &answer);
    // The host's reply to the open confirmation.
    Q_INVOKABLE void answerConfirm(bool confirmed);

    // The host says it is there (and, on leaving, that it is gone).
    Q_INVOKABLE void attachHost(QObject *host);
    Q_INVOKABLE void detachHost(QObject *host);

    bool noticeVisible() const { return m_noticeVisible; }
    QString noticeMessage() const { return m_noticeMessage; }
    bool noticeError() const { return m_noticeError; }
    int noticeSerial() const { return m_noticeSerial; }
    QString noticeAction() const { return m_noticeAction; }
    bool confirmOpen() const { return !m_confirms.isEmpty(); }
    QString confirmTitle() const { return m_confirms.isEmpty() ? QString() : m_confirms.first().title; }
    QString confirmMessage() const { return m_confirms.isEmpty() ? QString() : m_confirms.first().message; }
    QString confirmLabel() const { return m_confirms.isEmpty() ? QString() : m_confirms.first().label; }

Q_SIGNALS:
    void noticeChanged();
    void confirmChanged();

private:
    explicit Feedback(QObject *parent = nullptr);
    bool hasHost();

    struct Confirm
    {
        QString title, message, label;
        std::function<void(bool)> answer;
    };

    QList<QPointer<QObject>> m_hosts;
    QTimer m_noticeTimer;
    bool m_noticeVisible = false;
    QString m_noticeMessage;
    bool m_noticeError = false;
    int m_noticeSerial = 0;
    QString m_noticeAction;
    std::function<void()> m_noticeRun;
    QList<Confirm> m_confirms;
};

} // namespace corvanel
