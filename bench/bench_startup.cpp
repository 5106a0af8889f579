// Cold start of the program to its first frame, signed in with a cache of 5,000 posts, against an
// empty Qt Quick window started the same way in the same run; and the program's resident memory after
// a full sync of 5,000 posts into an empty cache. Targets: at most 1.5 times the empty window; under
// 150 MB. Both are medians of several runs, after one run of each that is not counted (it only brings
// the libraries into the system's file cache). A third window, of a few shapes and words and nothing
// of the program, shows what part of the ratio drawing anything at all costs on the machine at hand.
//
// The program runs as on a person's machine: its own binary, an X display, the refresh token in the
// Secret Service, the stand-in server answering. scripts/bench.sh provides the display and a session
// bus with an unlocked keyring of its own.

#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "seed_posts.h"
#include "support/server_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

constexpr int postCount = 5000;
const char *const name = "bench_startup";

const QString firstFrame = u"bench: first frame"_s;
const QString syncStarted = u"bench: sync started"_s;
const QString syncDone = u"bench: sync done"_s;

struct Memory
{
    double resident = 0; // megabytes
    double peak = 0;
};

// What the kernel says of a running process's memory.
Memory memoryOf(qint64 pid)
{
    Memory m;
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmRSS:")
            m.resident = parts[1].toDouble() / 1024.0;
        else if (parts[0] == "VmHWM:")
            m.peak = parts[1].toDouble() / 1024.0;
    }
    return m;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One started process, its output read line by line, timed from the moment it was asked to start.
// It is killed when this object goes.
class Child
{
public:
    Child(const QString &program, const QProcessEnvironment &env, const QStringList &arguments = {})
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_clock.start();
        m_process.start(program, arguments);
    }
    ~Child()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Milliseconds from the start until a line holding `marker` came; negative when the process ended
    // or `timeoutMs` passed first.
    double waitFor(const QString &marker, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_log.append(line);
                if (line.contains(marker))
                    return double(m_clock.nsecsElapsed()) / 1e6;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return -1;
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    Memory memory() const { return memoryOf(m_process.processId()); }
    QString log() const { return m_log.join(u'\n'); }

private:
    QProcess m_process;
    QElapsedTimer m_clock;
    QStringList m_log;
};

void copyFiles(const QString &from, const QString &to)
{
    for (const QString &file : QDir(from).entryList(QDir::Files))
        QFile::copy(from + u'/' + file, to + u'/' + file);
}

int cachedPosts(const QString &folder)
{
    AppDb db(folder);
    const Timestamp from = Timestamp::parse(u"2000-01-01T00:00:00Z").value();
    const Timestamp to = Timestamp::parse(u"2100-01-01T00:00:00Z").value();
    return int(finish(db.postIdsInWindow(from, to), 60000).result().size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The number of counted cold starts of each, 9 unless given.
    const int countedRuns = std::max(1, QCoreApplication::arguments().value(1, u"9"_s).toInt());
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        bench::fail(name, u"needs an X display and a session bus with a Secret Service: run it through scripts/bench.sh"_s);

    ServerProcess server;
    if (!server.start())
        bench::fail(name, server.lastError());
    const QString url = server.baseUrl();
    const auto owner = setupOwner(url);
    if (!owner)
        bench::fail(name, u"the server refused to set up the owner"_s);
    bench::seedPosts(url, owner->accessToken, postCount);

    // Every run of the program starts with a session of its own, kept where the program looks for it.
    TokenStore tokens(std::make_unique<KeychainStore>());
    ApiClient api(tokens, url, Clock::system());
    const auto signInForRun = [&] {
        finish(api.signIn(QString(), ownerPassword, false, u"UTC"_s)).result();
        TokenStore stored(std::make_unique<KeychainStore>());
        finish(stored.load()).result();
        if (!stored.refreshToken() || stored.refreshToken() != tokens.refreshToken())
            bench::fail(name, u"the Secret Service did not keep the refresh token"_s);
    };
    signInForRun();

    // A cache as a signed-in person has it after working with this server, and one that only knows
    // the server's address.
    QTemporaryDir filled;
    QTemporaryDir addressOnly;
    {
        AppDb db(filled.path());
        LiveEvents events(api, Clock::system());
        Repository repo(db, api, events, Clock::system());
        finish(repo.syncAll(), 180000).result();
        finish(db.setKv(u"server_url"_s, url)).result();
        AppDb bare(addressOnly.path());
        finish(bare.setKv(u"server_url"_s, url)).result();
    }
    if (const int stored = cachedPosts(filled.path()); stored != postCount)
        bench::fail(name, u"the prepared cache holds %1 posts"_s.arg(stored));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    const auto withProbe = [&env](const QString &probe, const QString &cache = {}) {
        QProcessEnvironment e = env;
        e.insert(u"CORVANEL_E2E_DRIVER"_s, QStringLiteral(BENCH_DIR) + u'/' + probe);
        if (!cache.isEmpty())
            e.insert(u"CORVANEL_CACHE_DIR"_s, cache);
        return e;
    };

    // The program signed in with the filled cache: its sync must start, or the runs below would time
    // the sign-in page.
    {
        QTemporaryDir cache;
        copyFiles(filled.path(), cache.path());
        signInForRun();
        Child program(QStringLiteral(CORVANEL_BINARY), withProbe(u"sync_probe.qml"_s, cache.path()));
        if (program.waitFor(syncStarted, 30000) < 0)
            bench::fail(name, u"the program did not start signed in:\n"_s + program.log());
    }

    // One cold start to the first frame: the time it took and the resident memory then.
    const auto coldStart = [](const QString &binary, const QProcessEnvironment &env, const QString &what,
                              const QStringList &arguments = {}) {
        Child child(binary, env, arguments);
        const double ms = child.waitFor(firstFrame, 30000);
        if (ms < 0)
            bench::fail(name, what + u" showed no frame:\n"_s + child.log());
        return std::pair{ms, child.memory().resident};
    };

    // Cold starts, the empty window, the basic shapes and text, and the program taking turns. Both
    // yardsticks are the same binary, the second given the basic window's file.
    const QString yardstick = QStringLiteral(EMPTY_WINDOW_BINARY);
    const QProcessEnvironment yardstickEnv = withProbe(u"first_frame_probe.qml"_s);
    const QString basics = QStringLiteral(BENCH_DIR) + u"/basics_window.qml"_s;
    QList<double> emptyMs, basicsMs, programMs, emptyMb, programMb;
    for (int i = 0; i <= countedRuns; ++i) {
        const auto [eMs, eMb] = coldStart(yardstick, yardstickEnv, u"the empty window"_s);
        const double bMs = coldStart(yardstick, yardstickEnv, u"the window of basic shapes and text"_s, {basics}).first;
        QTemporaryDir cache;
        copyFiles(filled.path(), cache.path());
        signInForRun();
        const auto [pMs, pMb] = coldStart(QStringLiteral(CORVANEL_BINARY),
                                          withProbe(u"first_frame_probe.qml"_s, cache.path()), u"the program"_s);
        if (i > 0) {
            emptyMs.append(eMs);
            emptyMb.append(eMb);
            basicsMs.append(bMs);
            programMs.append(pMs);
            programMb.append(pMb);
        }
    }

    // A full sync of the whole window into an empty cache, then memory once the program is at rest
    // (the event stream's connection asks for one more sync, which is let finish too).
    QList<double> syncMs, restMb, peakMb;
    for (int i = 0; i < 3; ++i) {
        QTemporaryDir cache;
        copyFiles(addressOnly.path(), cache.path());
        signInForRun();
        {
            Child program(QStringLiteral(CORVANEL_BINARY), withProbe(u"sync_probe.qml"_s, cache.path()));
            const double started = program.waitFor(syncStarted, 30000);
            const double done = program.waitFor(syncDone, 180000);
            if (started < 0 || done < 0)
                bench::fail(name, u"the full sync did not run:\n"_s + program.log());
            while (program.waitFor(syncStarted, 3000) >= 0) {
                if (program.waitFor(syncDone, 180000) < 0)
                    bench::fail(name, u"a later sync did not end:\n"_s + program.log());
            }
            const Memory memory = program.memory();
            syncMs.append(done - started);
            restMb.append(memory.resident);
            peakMb.append(memory.peak);
        }
        if (const int stored = cachedPosts(cache.path()); stored != postCount)
            bench::fail(name, u"the program's sync stored %1 posts"_s.arg(stored));
    }

    // The basic window tells how much of the ratio any window that draws text and shapes pays: the
    // graphics driver compiles its shaders and the fonts load before its first frame too.
    std::printf("cold start to the first frame, median of %d runs (target: at most 1.5 times the empty window):\n"
                "  empty Qt Quick window                  %6.0f ms   %5.1f MB resident\n"
                "  window of basic shapes and text        %6.0f ms   (%.2f times the empty window)\n"
                "  program, signed in, 5,000 posts cached %6.0f ms   %5.1f MB resident\n"
                "  ratio                                  %6.2f\n",
                countedRuns, median(emptyMs), median(emptyMb), median(basicsMs), median(basicsMs) / median(emptyMs),
                median(programMs), median(programMb), median(programMs) / median(emptyMs));
    std::printf("full sync of %d posts into an empty cache, median of 3 runs (target: under 150 MB):\n"
                "  sync                                   %6.0f ms\n"
                "  resident memory after it, at rest      %6.1f MB (peak %.1f MB)\n",
                postCount, median(syncMs), median(restMb), median(peakMb));
    return 0;
}
