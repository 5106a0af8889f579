// Desktop notifications: what a live notification shows and the notifier's guards around a missing or
// failing service.
#include "core/notifications.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// A service that fails where it is told to and records what it shows.
struct FakeBackend : NotificationBackend
{
    struct Shown
    {
        int id;
        QString title;
        QString body;
        // Lets QCOMPARE compare whole lists of Shown.
        friend bool operator==(const Shown &, const Shown &) = default;
    };

    void init() override
    {
        // Counted before the throw, so failed attempts count too.
        ++inits;
        if (!initError.isEmpty())
            throw NotificationError(initError);
    }
    void show(int id, const QString &title, const QString &body, Failed failed) override
    {
        // Recorded before the failure is reported, so a refused notification is in the list as
        // well. The failed callback runs before show returns.
        shown.append({id, title, body});
        if (!showError.isEmpty())
            failed(showError);
    }

    // While an error text is set, the matching call fails with it; tests change it between calls.
    QString initError;
    QString showError;
    int inits = 0;
    QList<Shown> shown;
};

} // namespace

class NotificationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liveNotification_data()
    {
        // The rows fix three rules: a missing or non-text title gives the default title, the dash
        // appears when there is a body, and the error flag comes from the kind.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("error");
        QTest::newRow("title and body")
            << QByteArray(R"({"title":"Published","body":"Bloom · Instagram","kind":"post.published"})")
            << u"Published"_s << u"Published — Bloom · Instagram"_s << false;
        QTest::newRow("no title") << QByteArray(R"({"body":"Two posts failed","kind":"post.failed"})")
                                  << u"Corvanel"_s << u"Corvanel — Two posts failed"_s << true;
        QTest::newRow("no body") << QByteArray(R"({"title":"Heads up"})") << u"Heads up"_s << u"Heads up"_s
                                 << false;
        // A null title counts as missing, and an empty body adds no dash.
        QTest::newRow("title not text")
            << QByteArray(R"({"title":null,"body":""})") << u"Corvanel"_s << u"Corvanel"_s << false;
        QTest::newRow("reconnect") << QByteArray(R"({"title":"X","kind":"account.reconnect_needed"})")
                                   << u"X"_s << u"X"_s << true;
        // The word "failed" is enough anywhere in the kind, not just as a part after a dot; the
        // next row shows that its case matters.
        QTest::newRow("failure inside a word")
            << QByteArray(R"({"title":"X","kind":"upload_failed"})") << u"X"_s << u"X"_s << true;
        QTest::newRow("other case is no error")
            << QByteArray(R"({"title":"X","kind":"Failed"})") << u"X"_s << u"X"_s << false;
    }

    void liveNotification()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, title);
        QFETCH(QString, notice);
        QFETCH(bool, error);
        // Text that does not parse gives an empty object, so a typo in a row's JSON would look
        // like an event without fields.
        const LiveNotification n = LiveNotification::fromEventData(QJsonDocument::fromJson(data).object());
        QCOMPARE(n.title, title);
        QCOMPARE(n.noticeText(), notice);
        QCOMPARE(n.error, error);
    }

    void withoutServiceNothingIsShown()
    {
        // The notifier owns the backend; the raw pointer is kept for looking inside. It is read
        // after init has failed, so the notifier must hold on to a backend that did not start.
        auto *backend = new FakeBackend;
        backend->initError = u"no service"_s;
        LocalNotifier notifier{std::unique_ptr<NotificationBackend>(backend)};
        // Must come before the call that logs. Qt Test also fails the test if the message does not
        // arrive.
        QTest::ignoreMessage(QtDebugMsg, "Notifications unavailable: no service");
        notifier.init();
        QVERIFY(!notifier.isInitialised());
        // After a failed init both calls must return without reaching the backend's show.
        notifier.requestPermission();
        notifier.show(u"T"_s, u"B"_s);
        QVERIFY(backend->shown.isEmpty());
    }

    void showsWithIncreasingIdsAndReportsFailures()
    {
        auto *backend = new FakeBackend;
        LocalNotifier notifier{std::unique_ptr<NotificationBackend>(backend)};
        notifier.init();
        // A second init on a running notifier must not reach the backend again.
        notifier.init();
        QCOMPARE(backend->inits, 1);
        notifier.show(u"One"_s, u"a"_s);
        // Set after the first show, so that one succeeds and the second is refused.
        backend->showError = u"refused"_s;
        QTest::ignoreMessage(QtDebugMsg, "Notification failed: refused");
        notifier.show(u"Two"_s, QString());
        // Ids start at 0 and rise by one, which keeps the second notification distinct from the
        // first.
        const QList<FakeBackend::Shown> expected{{0, u"One"_s, u"a"_s}, {1, u"Two"_s, QString()}};
        QCOMPARE(backend->shown, expected);
    }

    // As on a build machine: no session bus, so the service is unavailable and nothing breaks.
    void noSessionBusIsUnavailable()
    {
        // Set before the backend is made, so that no real session bus is found. It stays set for
        // the rest of the process; slots run in the order they are declared, and this is the last.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvanel-test-bus");
        LocalNotifier notifier(makePlatformNotificationBackend());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"^Notifications unavailable: no session bus"_s));
        notifier.init();
        QVERIFY(!notifier.isInitialised());
        notifier.show(u"T"_s, u"B"_s);
    }
};

QTEST_GUILESS_MAIN(NotificationsTest)
#include "tst_notifications.moc"
