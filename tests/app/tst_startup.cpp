#include "app/startup.h"
#include "build_config.h"
#include "core/clock.h"
#include "core/debug_console.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

const QRegularExpression withoutSettings(u"^Starting without cached settings: "_s);

// A secure store whose reads wait until the test lets them go, like a keyring that hangs.
class Release : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void go();
};

class HangingStore : public SecureStore
{
public:
    QCoro::Task<ReadResult> read(QString key) override
    {
        if (!released)
            co_await qCoro(&release, &Release::go);
        ReadResult result;
        result.ok = true;
        if (entries.contains(key))
            result.value = entries.value(key);
        co_return result;
    }
    QCoro::Task<bool> write(QString, QString) override { co_return true; }
    QCoro::Task<bool> remove(QString) override { co_return true; }

    void letGo()
    {
        released = true;
        Q_EMIT release.go();
    }

    Release release;
    QHash<QString, QString> entries;
    bool released = false;
};

struct Captured
{
    QtMsgType type;
    QString message;
    friend bool operator==(const Captured &, const Captured &) = default;
};
QList<Captured> captured;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    captured.append({type, message});
}

struct Stored
{
    std::optional<QString> server;
    std::optional<QString> theme;
};

AppSettings startWith(AppDb &db, const Stored &stored, TokenStore &tokens)
{
    if (stored.server)
        finish(db.setKv(u"server_url"_s, stored.server));
    if (stored.theme)
        finish(db.setKv(u"theme"_s, stored.theme));
    ManualClock clock;
    clock.setScale(1.0);
    return finish(readStartupSettings(db, tokens, clock)).result();
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstRunStartsEmpty()
    {
        QTemporaryDir dir;
        AppDb db(dir.path());
        TokenStore tokens(std::make_unique<MemorySecureStore>());
        const AppSettings settings = startWith(db, {}, tokens);
        QCOMPARE(settings, AppSettings{});
        QVERIFY(!tokens.refreshToken());
    }

    void retiredAddressIsRepaired_data()
    {
        const QString retired = QString::fromUtf16(build::retiredServer);
        const QString current = QString::fromUtf16(build::defaultServer);
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("retired") << retired << current;
        QTest::newRow("retired with a trailing slash") << retired + u"/"_s << retired + u"/"_s;
        QTest::newRow("retired in capitals") << retired.toUpper() << retired.toUpper();
        QTest::newRow("another server") << u"https://team.example"_s << u"https://team.example"_s;
    }

    void retiredAddressIsRepaired()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        AppDb db(dir.path());
        TokenStore tokens(std::make_unique<MemorySecureStore>());
        QCOMPARE(startWith(db, {stored, std::nullopt}, tokens).serverUrl, expected);
        QCOMPARE(finish(db.getKv(u"server_url"_s)).result(), std::optional<QString>(expected));
    }

    void themeByExactName_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<ThemeMode>("expected");
        QTest::newRow("dark") << std::optional<QString>(u"dark"_s) << ThemeMode::Dark;
        QTest::newRow("light") << std::optional<QString>(u"light"_s) << ThemeMode::Light;
        QTest::newRow("system") << std::optional<QString>(u"system"_s) << ThemeMode::System;
        QTest::newRow("other case") << std::optional<QString>(u"Dark"_s) << ThemeMode::System;
        QTest::newRow("unknown") << std::optional<QString>(u"sepia"_s) << ThemeMode::System;
        QTest::newRow("none stored") << std::optional<QString>() << ThemeMode::System;
    }

    void themeByExactName()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(ThemeMode, expected);
        QTemporaryDir dir;
        AppDb db(dir.path());
        TokenStore tokens(std::make_unique<MemorySecureStore>());
        QCOMPARE(startWith(db, {std::nullopt, stored}, tokens).themeMode, expected);
    }

    void storedTokensAreLoaded()
    {
        QTemporaryDir dir;
        AppDb db(dir.path());
        auto store = std::make_unique<MemorySecureStore>();
        finish(store->write(TokenStore::refreshKey, u"r1"_s));
        TokenStore tokens(std::move(store));
        const AppSettings settings = startWith(db, {u"https://team.example"_s, u"light"_s}, tokens);
        QCOMPARE(settings, (AppSettings{u"https://team.example"_s, ThemeMode::Light}));
        QCOMPARE(tokens.refreshToken(), std::optional<QString>(u"r1"_s));
    }

    // The window must not wait for a keyring that never answers; what the cache held is still used,
    // and a token that turns up later still reaches the token store.
    void hangingSecureStoreIsNotWaitedFor()
    {
        QTemporaryDir dir;
        AppDb db(dir.path());
        finish(db.setKv(u"server_url"_s, u"https://team.example"_s));
        finish(db.setKv(u"theme"_s, u"dark"_s));
        auto *store = new HangingStore;
        store->entries.insert(TokenStore::refreshKey, u"late-refresh"_s);
        TokenStore tokens{std::unique_ptr<SecureStore>(store)};
        ManualClock clock(QDateTime::currentDateTimeUtc(), 0.2);

        QTest::ignoreMessage(QtDebugMsg, withoutSettings);
        const auto outcome = finish(readStartupSettings(db, tokens, clock), 5000);
        QCOMPARE(outcome.result(), (AppSettings{u"https://team.example"_s, ThemeMode::Dark}));
        QCOMPARE(clock.waits().value(0), startupReadBound);
        QVERIFY(!tokens.refreshToken());

        store->letGo();
        QTRY_COMPARE(tokens.refreshToken(), std::optional<QString>(u"late-refresh"_s));
    }

    // Another program that holds the cache (a second copy of this one, a backup tool) keeps every read
    // waiting for SQLite's busy timeout, longer than the bound: the window does not wait for it, and
    // the keyring alone decides the session.
    void lockedCacheIsNotWaitedFor()
    {
        QTemporaryDir dir;
        {
            AppDb db(dir.path());
            finish(db.setKv(u"theme"_s, u"dark"_s));
        }
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"holder"_s);
            holder.setDatabaseName(QDir(dir.path()).filePath(AppDb::fileName.toString()));
            QVERIFY(holder.open());
            QSqlQuery lock(holder);
            QVERIFY(lock.exec(u"PRAGMA locking_mode = EXCLUSIVE"_s));
            QVERIFY(lock.exec(u"BEGIN EXCLUSIVE"_s));

            AppDb db(dir.path());
            auto store = std::make_unique<MemorySecureStore>();
            finish(store->write(TokenStore::refreshKey, u"r1"_s));
            TokenStore tokens(std::move(store));
            ManualClock clock(QDateTime::currentDateTimeUtc(), 0.2);
            QTest::ignoreMessage(QtDebugMsg, withoutSettings);
            QElapsedTimer waited;
            waited.start();
            QCOMPARE(finish(readStartupSettings(db, tokens, clock), 5000).result(), AppSettings{});
            // The bound ended the wait, not a quick failure of the cache.
            QCOMPARE_GE(waited.elapsed(), 550);
            QCOMPARE_LT(waited.elapsed(), 3000);
            QCOMPARE(tokens.refreshToken(), std::optional<QString>(u"r1"_s));

            // The other program lets go, so that the reads still waiting end before the cache closes.
            lock.exec(u"COMMIT"_s);
            lock.finish();
            holder.close();
        }
        QSqlDatabase::removeDatabase(u"holder"_s);
    }

    void brokenCacheStartsEmptyWithTokens()
    {
        QTemporaryDir dir;
        // A file where the cache folder should be: the cache cannot open.
        const QString notAFolder = dir.filePath(u"cache"_s);
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        AppDb db(notAFolder);
        auto store = std::make_unique<MemorySecureStore>();
        finish(store->write(TokenStore::refreshKey, u"r1"_s));
        TokenStore tokens(std::move(store));

        QTest::ignoreMessage(QtDebugMsg, withoutSettings);
        ManualClock clock;
        clock.setScale(1.0);
        QCOMPARE(finish(readStartupSettings(db, tokens, clock)).result(), AppSettings{});
        QCOMPARE(tokens.refreshToken(), std::optional<QString>(u"r1"_s));
    }

    void escapedFailuresAreReportedAsUncaught()
    {
        QTest::ignoreMessage(QtDebugMsg, "Uncaught: boom");
        runDetached([]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            throw std::runtime_error("boom");
        }());
        QTest::qWait(50);
    }

    // Errors of the view layer get the framework-error tag after their usual line; other warnings are
    // left as they are.
    void viewLayerErrorsAreTagged()
    {
        const QtMessageHandler testHandler = qInstallMessageHandler(captureMessage);
        installFrameworkErrorHook();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml\nQtObject { property int x: missingThing }",
                          QUrl(u"qrc:/Broken.qml"_s));
        std::unique_ptr<QObject> object(component.create());
        qWarning("plain warning");
        qInstallMessageHandler(testHandler);

        const QString error = u"qrc:/Broken.qml:2: ReferenceError: missingThing is not defined"_s;
        const QList<Captured> expected{{QtWarningMsg, error},
                                       {QtDebugMsg, u"Framework error: "_s + error},
                                       {QtWarningMsg, u"plain warning"_s}};
        QCOMPARE(captured, expected);
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
