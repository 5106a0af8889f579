#include "build_config.h"
#include "server/local_server.h"
#include "support/server_process.h"

#include <QDir>
#include <QHash>
#include <QTimeZone>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTimeZone>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The driver's owner password (tests/e2e/driver.qml).
const QString ownerPassword = u"e2e-owner-password-2025"_s;

// A GET as the owner; an empty document when it could not be read.
QJsonDocument ownerGetDocument(const QString &baseUrl, const QString &path)
{
    const QByteArray login =
        QJsonDocument(QJsonObject{{u"password"_s, ownerPassword}}).toJson(QJsonDocument::Compact);
    const corvanel::test::HttpResult session =
        corvanel::test::httpRequest("POST", baseUrl + u"/api/auth/login"_s, login);
    const QString token = session.json().value(u"access_token"_s).toString();
    if (session.status != 200 || token.isEmpty())
        return {};
    const corvanel::test::HttpResult answer = corvanel::test::httpRequest("GET", baseUrl + path, {}, token);
    return answer.status == 200 ? QJsonDocument::fromJson(answer.body) : QJsonDocument();
}

QJsonObject ownerGet(const QString &baseUrl, const QString &path)
{
    return ownerGetDocument(baseUrl, path).object();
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

// Empty when the client's scheduled posts with this caption sit, in order, on the client's next free
// posting times as the server holds them: from now on, day by day in the client's zone, skipping the
// times its other scheduled posts hold. Otherwise what differs.
QString bulkPostsOnNextFreeSlots(const QString &baseUrl, const QString &clientId, const QString &caption)
{
    QJsonObject client;
    for (const QJsonValue &c : ownerGetDocument(baseUrl, u"/api/clients"_s).array()) {
        if (c[u"id"_s].toString() == clientId)
            client = c.toObject();
    }
    const QTimeZone zone(client.value(u"timezone"_s).toString().toUtf8());
    if (!zone.isValid())
        return u"no client "_s + clientId;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QDateTime> ours;
    QSet<qint64> taken;
    QString cursor;
    do {
        QString path = u"/api/posts?client_id="_s + clientId + u"&status=scheduled,publishing&limit=200&from="_s
                       + now.toString(Qt::ISODate);
        if (!cursor.isEmpty())
            path += u"&cursor="_s + QString::fromLatin1(QUrl::toPercentEncoding(cursor));
        const QJsonObject page = ownerGet(baseUrl, path);
        for (const QJsonValue &post : page.value(u"items"_s).toArray()) {
            const QDateTime at = QDateTime::fromString(post[u"scheduled_at"_s].toString(), Qt::ISODateWithMs);
            if (post[u"caption"_s].toString() == caption)
                ours.append(at.toUTC());
            else
                taken.insert(at.toSecsSinceEpoch() / 60);
        }
        cursor = page.value(u"next_cursor"_s).toString();
    } while (!cursor.isEmpty());
    std::sort(ours.begin(), ours.end());

    QList<QDateTime> expected;
    const QDate today = now.toTimeZone(zone).date();
    for (int day = 0; day < 90 && expected.size() < ours.size(); ++day) {
        for (const QJsonValue &time : client.value(u"posting_times"_s).toArray()) {
            const QDateTime at(today.addDays(day), QTime::fromString(time.toString(), u"HH:mm"_s), zone);
            if (at > now && !taken.contains(at.toSecsSinceEpoch() / 60) && expected.size() < ours.size())
                expected.append(at.toUTC());
        }
    }
    if (ours.size() != 3 || ours != expected) {
        QStringList seen;
        for (const QDateTime &at : ours)
            seen.append(at.toString(Qt::ISODate));
        QStringList wanted;
        for (const QDateTime &at : expected)
            wanted.append(at.toString(Qt::ISODate));
        return u"bulk posts at "_s + seen.join(u", "_s) + u"; next free slots "_s + wanted.join(u", "_s);
    }
    return {};
}

// Every post of a client as the server holds it, read page by page.
QJsonArray serverPostsOf(const QString &baseUrl, const QString &clientId)
{
    QJsonArray posts;
    QString cursor;
    do {
        QString path = u"/api/posts?limit=200&client_id="_s + clientId;
        if (!cursor.isEmpty())
            path += u"&cursor="_s + QString::fromLatin1(QUrl::toPercentEncoding(cursor));
        const QJsonObject page = ownerGet(baseUrl, path);
        for (const QJsonValue &post : page.value(u"items"_s).toArray())
            posts.append(post);
        cursor = page.value(u"next_cursor"_s).toString();
    } while (!cursor.isEmpty());
    return posts;
}

// The day a post has in a calendar in the zone: of its scheduled, else published, else creation time;
// none for a draft without a time.
std::optional<QDate> calendarDayOf(const QJsonObject &post, const QTimeZone &zone)
{
    const QJsonValue scheduled = post.value(u"scheduled_at"_s);
    if (post.value(u"status"_s) == u"draft"_s && !scheduled.isString())
        return std::nullopt;
    for (const QString &key : {u"scheduled_at"_s, u"published_at"_s, u"created_at"_s}) {
        const QDateTime at = QDateTime::fromString(post.value(key).toString(), Qt::ISODateWithMs);
        if (at.isValid())
            return at.toTimeZone(zone).date();
    }
    return std::nullopt;
}

// The program on the X display, steered by the driver towards `serverUrl`, with a cache, a
// configuration and a documents folder (where exports are saved) in `cache`; `driverArgs` go to the
// driver.
void startProgram(QProcess &app, const QTemporaryDir &cache, const QString &serverUrl, const QStringList &driverArgs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"CORVANEL_CACHE_DIR"_s, cache.path());
    env.insert(u"CORVANEL_TEST_MEMORY_KEYRING"_s, u"1"_s);
    env.insert(u"CORVANEL_REDUCED_MOTION"_s, u"1"_s);
    env.insert(u"CORVANEL_E2E_DRIVER"_s, QStringLiteral(E2E_DRIVER));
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
              QStringList{u"--e2e-server"_s, serverUrl, u"--e2e-default"_s,
                          QString::fromUtf16(corvanel::build::defaultServer)} + driverArgs);
    QVERIFY(app.waitForStarted());
}

// xdotool on the program's window, found by its title and focused first.
int onWindow(const QStringList &commands)
{
    return QProcess::execute(u"xdotool"_s, QStringList{u"search"_s, u"--sync"_s, u"--name"_s, u"^Corvanel$"_s,
                                                       u"windowfocus"_s, u"--sync"_s} + commands);
}

// Answers the requests every run may make: keys, the server going away and coming back, and the
// window left and found again. `handled` says whether `line` was one of them.
void answerCommonRequest(const QString &line, corvanel::test::ServerProcess &server, bool &handled)
{
    handled = true;
    if (const qsizetype keyAt = line.indexOf(u"E2E request: key "_s); keyAt >= 0) {
        QCOMPARE(onWindow({u"key"_s, line.mid(keyAt + 17)}), 0);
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
    } else {
        handled = false;
    }
}

// Reads the driver's lines until "E2E done", the program's end or four minutes; each request line goes
// to `answer`. Ends the program and checks that the driver finished and the program ended well.
void followDriver(QProcess &app, const std::function<void(const QString &)> &answer)
{
    QStringList log;
    bool done = false;
    QDeadlineTimer deadline(std::chrono::minutes(4));
    while (!done && !deadline.hasExpired() && app.state() != QProcess::NotRunning && !QTest::currentTestFailed()) {
        app.waitForReadyRead(200);
        while (app.canReadLine() && !QTest::currentTestFailed()) {
            const QString line = QString::fromUtf8(app.readLine()).trimmed();
            log.append(line);
            if (!line.contains(u"E2E "_s))
                continue;
            qInfo().noquote() << line;
            if (line.endsWith(u"E2E done"_s))
                done = true;
            else
                answer(line);
        }
    }
    app.waitForFinished(10000);
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished();
    }
    QVERIFY2(done, qPrintable(log.join(u'\n')));
    QCOMPARE(app.exitCode(), 0);
}

// The requests of the settings steps (driver.qml's settingsSteps): a second device of the owner
// signs in, the backup saved in the documents folder is a whole database, and the second device's
// session has been ended from the program.
struct SettingsRequests
{
    QString baseUrl;
    QString documents;
    QString secondToken = {};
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
// posting times, given a dry-run account and archived; three pictures bulk-scheduled onto a client's
// next free posting times; last the settings: the theme, the workspace renamed, the database backed
// up and another device signed out. The window is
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
        startProgram(app, cache, server.baseUrl(), {u"--e2e-photo"_s, QUrl::fromLocalFile(photo).toString()});
        if (QTest::currentTestFailed())
            return;
        const QString documents = cache.filePath(u"documents"_s);

        int postsChecked = 0;
        int threadsChecked = 0;
        int exportsChecked = 0;
        int bulkChecked = 0;
        SettingsRequests settings{server.baseUrl(), documents};
        followDriver(app, [&](const QString &line) {
            bool handled = false;
            answerCommonRequest(line, server, handled);
            if (handled)
                return;
            if (const qsizetype at = line.indexOf(u"E2E request: check-post "_s); at >= 0) {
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
            } else if (const qsizetype at = line.indexOf(u"E2E request: check-bulk "_s); at >= 0) {
                // "check-bulk <client id> <caption…>": three pictures scheduled in one go.
                const QStringList words = line.mid(at).split(u' ');
                QVERIFY(words.size() > 4);
                const QString wrong =
                    bulkPostsOnNextFreeSlots(server.baseUrl(), words.at(3), words.mid(4).join(u' '));
                QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
                ++bulkChecked;
            } else if (SettingsRequests::isOne(line)) {
                settings.answer(line);
            }
        });
        if (QTest::currentTestFailed())
            return;
        // The post moved to drafts, and the two written in the composer.
        QCOMPARE(postsChecked, 3);
        QCOMPARE(threadsChecked, 1);
        QCOMPARE(exportsChecked, 1);
        QCOMPARE(bulkChecked, 1);
        // The backup and the device signed out from the sessions page.
        QCOMPARE(settings.checked, 2);
    }

    // A person at one client, invited by the owner, chooses a password on the invitation page as a
    // browser would, signs in to the program and sees only that client, without the staff's parts.
    void clientLoginSeesOnlyItsClient()
    {
        using namespace corvanel::test;
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        ServerProcess server({u"--demo"_s});
        QVERIFY2(server.start(), qPrintable(server.lastError()));
        const std::optional<ServerTokens> owner = setupOwner(server.baseUrl());
        QVERIFY(owner);
        const QString base = server.baseUrl();
        const QJsonArray clients =
            QJsonDocument::fromJson(httpRequest("GET", base + u"/api/clients"_s, {}, owner->accessToken).body).array();
        QVERIFY(clients.size() > 1);
        const QJsonObject client = clients.first().toObject();
        const QString email = u"mia@client.example"_s;
        const QString password = u"a-long-client-password"_s;
        const HttpResult invited = httpRequest(
            "POST", base + u"/api/clients/"_s + client[u"id"_s].toString() + u"/users"_s,
            QJsonDocument(QJsonObject{{u"email"_s, email}, {u"name"_s, u"Mia Keller"_s}}).toJson(), owner->accessToken);
        QCOMPARE(invited.status, 201);
        const QString invite = invited.json().value(u"invite_url"_s).toString();
        const HttpResult page = httpRequest("GET", invite);
        QCOMPARE(page.status, 200);
        const HttpResult chosen = httpRequest(
            "POST", invite,
            formBody({{u"form_token"_s, formTokenOf(page)}, {u"password"_s, password}, {u"confirm"_s, password}}), {},
            formHeaders);
        QCOMPARE(chosen.status, 200);

        QTemporaryDir cache;
        QProcess app;
        startProgram(app, cache, base,
                     {u"--e2e-run"_s, u"client-login"_s, u"--e2e-email"_s, email, u"--e2e-password"_s, password,
                      u"--e2e-client"_s, client[u"name"_s].toString()});
        if (QTest::currentTestFailed())
            return;
        followDriver(app, [&](const QString &line) {
            bool handled = false;
            answerCommonRequest(line, server, handled);
            QVERIFY2(handled || !line.contains(u"E2E request: "_s), qPrintable(line));
        });
    }

    // The calendar on the demo: the first client's month shows the posts the server holds on their
    // days in the client's zone; a day-list row dragged with the mouse to a later day is rescheduled
    // on the server at the same time of day, and a chip dragged while the server is away shows on
    // its new day at once and reaches the server once it is back.
    void calendarDragsToAnotherDay()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        corvanel::test::ServerProcess server({u"--demo"_s});
        QVERIFY2(server.start(), qPrintable(server.lastError()));
        QTemporaryDir cache;
        QProcess app;
        startProgram(app, cache, server.baseUrl(), {u"--e2e-run"_s, u"calendar"_s});
        if (QTest::currentTestFailed())
            return;

        int daysChecked = 0;
        int movesChecked = 0;
        followDriver(app, [&](const QString &line) {
            bool handled = false;
            answerCommonRequest(line, server, handled);
            if (handled)
                return;
            if (const qsizetype at = line.indexOf(u"E2E request: drag "_s); at >= 0) {
                // "drag x1 y1 x2 y2" in window coordinates: press, move up or down towards the target
                // first (as a person lifts a row out of a list; sideways would swipe it), then cross
                // to the target a little at a time, and let go.
                const QStringList p = line.mid(at + 18).split(u' ');
                QCOMPARE(p.size(), 4);
                const int x1 = p.at(0).toInt(), y1 = p.at(1).toInt(), x2 = p.at(2).toInt(), y2 = p.at(3).toInt();
                const int lift = y2 < y1 ? -40 : 40;
                QStringList commands{u"mousemove"_s, u"--window"_s, u"%1"_s, p.at(0), p.at(1), u"mousedown"_s, u"1"_s};
                const auto moveTo = [&commands](int x, int y) {
                    commands << u"sleep"_s << u"0.05"_s << u"mousemove"_s << u"--window"_s << u"%1"_s
                             << QString::number(x) << QString::number(y);
                };
                for (int step = 1; step <= 4; ++step)
                    moveTo(x1, y1 + lift * step / 4);
                for (int step = 1; step <= 8; ++step)
                    moveTo(x1 + (x2 - x1) * step / 8, y1 + lift + (y2 - y1 - lift) * step / 8);
                commands << u"sleep"_s << u"0.2"_s << u"mouseup"_s << u"1"_s;
                QCOMPARE(onWindow(commands), 0);
            } else if (const qsizetype at = line.indexOf(u"E2E request: check-days "_s); at >= 0) {
                // "check-days <client> <zone> <yyyy-MM-dd>=<count>,…": the program's count of every day
                // of the month is the server's.
                const QStringList words = line.mid(at).split(u' ');
                QCOMPARE(words.size(), 6);
                const QTimeZone zone(words.at(4).toUtf8());
                QVERIFY(zone.isValid());
                QHash<QDate, int> perDay;
                for (const QJsonValue &post : serverPostsOf(server.baseUrl(), words.at(3))) {
                    if (const std::optional<QDate> day = calendarDayOf(post.toObject(), zone))
                        ++perDay[*day];
                }
                int withPosts = 0;
                for (const QString &entry : words.at(5).split(u',')) {
                    const QDate day = QDate::fromString(entry.section(u'=', 0, 0), Qt::ISODate);
                    const int shown = entry.section(u'=', 1).toInt();
                    QVERIFY(day.isValid());
                    QCOMPARE(shown, perDay.value(day));
                    withPosts += shown > 0;
                }
                QVERIFY(withPosts > 0);
                ++daysChecked;
            } else if (const qsizetype at = line.indexOf(u"E2E request: check-moved "_s); at >= 0) {
                // "check-moved <id> <zone> <yyyy-MM-dd> <HH:mm>": scheduled on that day at that time.
                const QStringList words = line.mid(at).split(u' ');
                QCOMPARE(words.size(), 7);
                const QString path = u"/api/posts/"_s + words.at(3);
                const QJsonObject post = ownerGet(server.baseUrl(), path);
                const QDateTime when =
                    QDateTime::fromString(post.value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs)
                        .toTimeZone(QTimeZone(words.at(4).toUtf8()));
                QCOMPARE(post.value(u"status"_s).toString(), u"scheduled"_s);
                QCOMPARE(when.date().toString(Qt::ISODate), words.at(5));
                QCOMPARE(when.time().toString(u"HH:mm"_s), words.at(6));
                ++movesChecked;
            }
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(daysChecked, 1);
        // The row moved online and the chip moved offline.
        QCOMPARE(movesChecked, 2);
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
