#include "build_config.h"
#include "support/server_process.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The driver's owner password (tests/e2e/driver.qml).
const QString ownerPassword = u"e2e-owner-password-2025"_s;

// A GET as the owner; an empty answer when it could not be read.
QJsonObject ownerGet(const QString &baseUrl, const QString &path)
{
    const QByteArray login =
        QJsonDocument(QJsonObject{{u"password"_s, ownerPassword}}).toJson(QJsonDocument::Compact);
    const corvanel::test::HttpResult session =
        corvanel::test::httpRequest("POST", baseUrl + u"/api/auth/login"_s, login);
    const QString token = session.json().value(u"access_token"_s).toString();
    if (session.status != 200 || token.isEmpty())
        return {};
    const corvanel::test::HttpResult answer = corvanel::test::httpRequest("GET", baseUrl + path, {}, token);
    return answer.status == 200 ? answer.json() : QJsonObject();
}

// The status the server holds for a post; empty when it could not be read.
QString serverStatusOf(const QString &baseUrl, const QString &postId)
{
    const QString path = u"/api/posts/"_s + QString::fromLatin1(QUrl::toPercentEncoding(postId));
    return ownerGet(baseUrl, path).value(u"status"_s).toString();
}

// The author's thread as the server holds it, with its messages; empty when there is none.
QJsonObject serverThreadOf(const QString &baseUrl, const QString &author)
{
    const QJsonArray items = ownerGet(baseUrl, u"/api/inbox?limit=200"_s).value(u"items"_s).toArray();
    for (const QJsonValue &item : items) {
        if (item[u"author_handle"_s] == author)
            return ownerGet(baseUrl, u"/api/inbox/"_s + item[u"id"_s].toString());
    }
    return {};
}

// The requests of the settings steps (driver.qml's settingsSteps): a second device of the owner
// signs in, the backup saved in the documents folder is a whole database, and the second device's
// session has been ended from the program.
struct SettingsRequests
{
    QString baseUrl;
    QString documents;
    QString secondToken;
    int checked = 0;

    static bool isOne(const QString &line)
    {
        return line.endsWith(u"E2E request: second-device"_s) || line.endsWith(u"E2E request: check-backup"_s)
               || line.endsWith(u"E2E request: check-second-signed-out"_s);
    }

    void answer(const QString &line)
    {
        if (line.endsWith(u"second-device"_s)) {
            const QByteArray login =
                QJsonDocument(QJsonObject{{u"password"_s, ownerPassword}}).toJson(QJsonDocument::Compact);
            const corvanel::test::HttpResult session = corvanel::test::httpRequest(
                "POST", baseUrl + u"/api/auth/login"_s, login, {}, {{"X-Tamvo-Device", "Second laptop"}});
            QCOMPARE(session.status, 200);
            secondToken = session.json().value(u"access_token"_s).toString();
            QVERIFY(!secondToken.isEmpty());
        } else if (line.endsWith(u"check-backup"_s)) {
            const QStringList saved =
                QDir(documents).entryList({u"tamvo-backup-*.db"_s}, QDir::Files);
            QCOMPARE(saved.size(), 1);
            QProcess sqlite;
            sqlite.start(u"sqlite3"_s, {QDir(documents).filePath(saved.first()),
                                        u"PRAGMA integrity_check; SELECT count(*) > 0 FROM sessions;"_s});
            QVERIFY(sqlite.waitForFinished(30000));
            QCOMPARE(sqlite.exitCode(), 0);
            QCOMPARE(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), u"ok\n1"_s);
            ++checked;
        } else {
            const corvanel::test::HttpResult me =
                corvanel::test::httpRequest("GET", baseUrl + u"/api/auth/me"_s, {}, secondToken);
            QCOMPARE(me.status, 401);
            QCOMPARE(me.json().value(u"error"_s).toObject().value(u"code"_s).toString(), u"signed_out"_s);
            ++checked;
        }
    }
};

} // namespace

// The real program against the real stand-in server on an X display: first start, owner set-up,
// the sections, a keyboard shortcut, the posts by segment, a post with a photo written in the composer
// and queued, and, while the server is away, the offline pill, a post changed at once, and the unsent
// post restored and queued, each kept pending until the server is back and has it; then an inbox
// conversation labelled, answered and marked handled by keys, and a client made with a zone and
// posting times, given a dry-run account and archived; last the settings: the theme, the workspace
// renamed, the database backed up and another device signed out. The window is
// steered by tests/e2e/driver.qml; this side answers its requests for keys and for the server.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstRunToOfflineAndBack()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        corvanel::test::ServerProcess server({u"--demo"_s});
        QVERIFY2(server.start(), qPrintable(server.lastError()));
        QTemporaryDir cache;
        // The photo the composer attaches.
        const QString photo = cache.filePath(u"trail.jpg"_s);
        QImage picture(1080, 1350, QImage::Format_RGB32);
        picture.fill(QColor(0x5856D6));
        QVERIFY(picture.save(photo, "JPEG"));

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"CORVANEL_CACHE_DIR"_s, cache.path());
        env.insert(u"CORVANEL_TEST_MEMORY_KEYRING"_s, u"1"_s);
        env.insert(u"CORVANEL_REDUCED_MOTION"_s, u"1"_s);
        env.insert(u"CORVANEL_E2E_DRIVER"_s, QStringLiteral(E2E_DRIVER));
        // The documents folder, where exports are saved, is one of the run's own.
        const QString documents = cache.filePath(u"documents"_s);
        QVERIFY(QDir().mkpath(documents) && QDir().mkpath(cache.filePath(u"config"_s)));
        QFile userDirs(cache.filePath(u"config/user-dirs.dirs"_s));
        QVERIFY(userDirs.open(QIODevice::WriteOnly));
        userDirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
        userDirs.close();
        env.insert(u"XDG_CONFIG_HOME"_s, cache.filePath(u"config"_s));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(CORVANEL_BINARY),
                  {u"--e2e-server"_s, server.baseUrl(), u"--e2e-default"_s,
                   QString::fromUtf16(corvanel::build::defaultServer), u"--e2e-photo"_s, QUrl::fromLocalFile(photo).toString()});
        QVERIFY(app.waitForStarted());

        SettingsRequests settings{server.baseUrl(), documents};
        QStringList log;
        bool done = false;
        int postsChecked = 0;
        int threadsChecked = 0;
        int exportsChecked = 0;
        QDeadlineTimer deadline(std::chrono::minutes(4));
        while (!done && !deadline.hasExpired() && app.state() != QProcess::NotRunning) {
            app.waitForReadyRead(200);
            while (app.canReadLine()) {
                const QString line = QString::fromUtf8(app.readLine()).trimmed();
                log.append(line);
                if (!line.contains(u"E2E "_s))
                    continue;
                qInfo().noquote() << line;
                if (const qsizetype keyAt = line.indexOf(u"E2E request: key "_s); keyAt >= 0) {
                    const QString keys = line.mid(keyAt + 17);
                    const int rc = QProcess::execute(u"xdotool"_s, {u"search"_s, u"--sync"_s, u"--name"_s, u"^Corvanel$"_s,
                                                                    u"windowfocus"_s, u"--sync"_s, u"key"_s, keys});
                    QCOMPARE(rc, 0);
                } else if (line.endsWith(u"E2E request: stop-server"_s)) {
                    server.stop();
                } else if (line.endsWith(u"E2E request: switch away and back"_s)) {
                    // The person leaves the window and comes back to it: the program looks for news.
                    const QStringList window{u"search"_s, u"--sync"_s, u"--name"_s, u"^Corvanel$"_s};
                    QCOMPARE(QProcess::execute(u"xdotool"_s, window + QStringList{u"windowunmap"_s, u"--sync"_s}), 0);
                    QTest::qWait(500);
                    QCOMPARE(QProcess::execute(u"xdotool"_s, window + QStringList{u"windowmap"_s, u"--sync"_s,
                                                                                 u"windowfocus"_s, u"--sync"_s}),
                             0);
                } else if (line.endsWith(u"E2E request: start-server"_s)) {
                    QVERIFY2(server.start(), qPrintable(server.lastError()));
                } else if (const qsizetype at = line.indexOf(u"E2E request: check-post "_s); at >= 0) {
                    // "check-post <id> <status>": the change made offline has reached the server.
                    const QStringList words = line.mid(at).split(u' ');
                    QCOMPARE(words.size(), 5);
                    QCOMPARE(serverStatusOf(server.baseUrl(), words.at(3)), words.at(4));
                    ++postsChecked;
                } else if (const qsizetype at = line.indexOf(u"E2E request: check-inbox "_s); at >= 0) {
                    // "check-inbox <author> <reply…>": labelled a lead, handled, and answered.
                    const QStringList words = line.mid(at).split(u' ');
                    QVERIFY(words.size() > 4);
                    const QJsonObject thread = serverThreadOf(server.baseUrl(), words.at(3));
                    QCOMPARE(thread.value(u"label"_s).toString(), u"lead"_s);
                    QCOMPARE(thread.value(u"status"_s).toString(), u"handled"_s);
                    const QJsonObject last = thread.value(u"messages"_s).toArray().last().toObject();
                    QVERIFY(last.value(u"from_us"_s).toBool());
                    QCOMPARE(last.value(u"text"_s).toString(), words.mid(4).join(u' '));
                    ++threadsChecked;
                } else if (line.endsWith(u"E2E request: check-pdf"_s)) {
                    // The work log saved in the documents folder under its suggested name, as a PDF
                    // reader sees it.
                    const QStringList saved = QDir(documents).entryList(QDir::Files);
                    QCOMPARE(saved.size(), 1);
                    QVERIFY2(saved.first().startsWith(u"tamvo-work-log-all-"_s) && saved.first().endsWith(u".pdf"_s),
                             qPrintable(saved.first()));
                    QProcess text;
                    text.start(u"pdftotext"_s, {QDir(documents).filePath(saved.first()), u"-"_s});
                    QVERIFY(text.waitForFinished(30000));
                    QCOMPARE(text.exitCode(), 0);
                    QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(u"Work log"_s));
                    ++exportsChecked;
                } else if (SettingsRequests::isOne(line)) {
                    settings.answer(line);
                    if (QTest::currentTestFailed())
                        return;
                } else if (line.endsWith(u"E2E done"_s)) {
                    done = true;
                }
            }
        }
        app.waitForFinished(10000);
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished();
        }
        QVERIFY2(done, qPrintable(log.join(u'\n')));
        QCOMPARE(app.exitCode(), 0);
        // The post moved to drafts, and the two written in the composer.
        QCOMPARE(postsChecked, 3);
        QCOMPARE(threadsChecked, 1);
        QCOMPARE(exportsChecked, 1);
        // The backup and the device signed out from the sessions page.
        QCOMPARE(settings.checked, 2);
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
