#pragma once

#include "data/api/api_client.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;

// The sign-in screen: choose the server, then sign in with a password (or create the owner's password
// on a new server), or through the browser, waiting here until the browser has finished.
class AuthController : public QObject
{
    Q_OBJECT
    // The step has a signal of its own: the page animates and moves the focus only when it changes.
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The address field.
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY serverChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY fieldsChanged)
    Q_PROPERTY(bool setupRequired READ setupRequired NOTIFY changed)
    Q_PROPERTY(bool clerk READ clerk NOTIFY changed)
    Q_PROPERTY(bool usePassword READ usePassword NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The line under the form; empty for none.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // The time zone of a new owner, "UTC" until changed.
    Q_PROPERTY(QString timezone READ timezone WRITE setTimezone NOTIFY changed)
    // "My time zone: " and the zone, with "_" shown as spaces.
    Q_PROPERTY(QString timezoneText READ timezoneText NOTIFY changed)

    // What the step shows.
    Q_PROPERTY(bool showsClerkButton READ showsClerkButton NOTIFY changed)
    Q_PROPERTY(bool showsEmailField READ showsEmailField NOTIFY changed)
    Q_PROPERTY(bool showsConfirmField READ showsSetupFields NOTIFY changed)
    Q_PROPERTY(bool showsTimezoneRow READ showsSetupFields NOTIFY changed)
    Q_PROPERTY(bool showsMainButton READ showsMainButton NOTIFY changed)
    Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY changed)
    // The switch between the browser and the password; empty when not shown.
    Q_PROPERTY(QString switchButtonText READ switchButtonText NOTIFY changed)
    // The code of the browser sign-in, and how accessibility tools read it out.
    Q_PROPERTY(QString handoffCode READ handoffCode NOTIFY changed)
    Q_PROPERTY(QString handoffCodeAccessibleName READ handoffCodeAccessibleName NOTIFY changed)

    Q_PROPERTY(QString exampleServer READ exampleServer CONSTANT)
    // The legal links: the product's web site by its host name, its privacy and terms pages.
    Q_PROPERTY(QString websiteHost READ websiteHost CONSTANT)
    Q_PROPERTY(QString websiteUrl READ websiteUrl CONSTANT)
    Q_PROPERTY(QString privacyUrl READ privacyUrl CONSTANT)
    Q_PROPERTY(QString termsUrl READ termsUrl CONSTANT)

public:
    enum class Step
    {
        Server,
        Password,
        Waiting,
    };
    Q_ENUM(Step)

    using Opener = std::function<bool(const QString &url)>;

    static constexpr std::chrono::milliseconds pollInterval{2000};
    static constexpr std::chrono::seconds handoffDeadline{600};

    // On the state main made, opening pages with SignInWindow.
    explicit AuthController(QObject *parent = nullptr);
    AuthController(AppState &state, Opener opener, QObject *parent = nullptr);
    ~AuthController() override;

    Step step() const { return m_step; }
    QString title() const;
    QString subtitle() const;
    const QString &server() const { return m_server; }
    void setServer(const QString &server);
    const QString &email() const { return m_email; }
    void setEmail(const QString &email);
    const QString &password() const { return m_password; }
    void setPassword(const QString &password);
    const QString &confirmPassword() const { return m_confirm; }
    void setConfirmPassword(const QString &confirm);
    bool setupRequired() const { return m_setupRequired; }
    bool clerk() const { return m_clerk; }
    bool usePassword() const { return m_usePassword; }
    bool busy() const { return m_busy; }
    const QString &message() const { return m_message; }
    const QString &timezone() const { return m_timezone; }
    void setTimezone(const QString &zone);
    QString timezoneText() const;

    bool showsClerkButton() const;
    bool showsEmailField() const;
    bool showsSetupFields() const;
    bool showsMainButton() const;
    QString mainButtonText() const;
    QString switchButtonText() const;
    QString handoffCode() const;
    QString handoffCodeAccessibleName() const;

    static QString exampleServer();
    static QString websiteHost();
    static QString websiteUrl();
    static QString privacyUrl();
    static QString termsUrl();

    // After the first frame: an address that looks complete is checked at once.
    Q_INVOKABLE void shown();
    // The main button: the server check, or sign-in.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void checkServer();
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void startBrowserSignIn();
    Q_INVOKABLE void openSignInPageAgain();
    Q_INVOKABLE void cancelWaiting();
    Q_INVOKABLE void switchSignInWay();
    Q_INVOKABLE void useDifferentServer();

    QCoro::Task<> checkServerTask();
    QCoro::Task<> signInTask();
    QCoro::Task<> browserSignInTask();

Q_SIGNALS:
    void changed();
    void stepChanged();
    void serverChanged();
    void fieldsChanged();

private:
    void setBusy(bool busy);
    void setMessage(const QString &message);
    // Moves to `step` together with whatever else was changed for it.
    void enterStep(Step step);
    // One browser sign-in from its start until it is claimed or given up. Its poll and its claims
    // share it, and a claim may still be on its way when the screen has gone.
    struct Handoff
    {
        SignInHandoff handoff;
        QDateTime deadline;
        // Claimed, or given up: cancelled, expired, refused or replaced by a new one.
        bool ended = false;
        // A claim can take longer than a tick; the next tick waits for it rather than overlapping it.
        bool claiming = false;
    };

    void goBack(const QString &message = QString());
    void endHandoff();
    QCoro::Task<> poll(std::shared_ptr<Handoff> current);
    QCoro::Task<> claim(std::shared_ptr<Handoff> current);

    AppState &m_state;
    Opener m_opener;
    Step m_step = Step::Server;
    QString m_server;
    QString m_email;
    QString m_password;
    QString m_confirm;
    bool m_setupRequired = false;
    bool m_clerk = false;
    bool m_usePassword = false;
    bool m_busy = false;
    QString m_message;
    QString m_timezone = QStringLiteral("UTC");
    bool m_shown = false;

    std::shared_ptr<Handoff> m_handoff;
};

} // namespace corvanel
