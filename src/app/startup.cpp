#include "app/startup.h"

#include "build_config.h"
#include "core/clock.h"
#include "core/debug_console.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorosignal.h>

#include <exception>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

// Opens once, for whichever comes first: the awaited work or the end of the wait.
class Gate : public QObject
{
    Q_OBJECT

public:
    bool isOpen() const { return m_open; }
    void open()
    {
        if (m_open)
            return;
        m_open = true;
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

struct Race
{
    Gate gate;
    bool finished = false;
    std::exception_ptr error;
};

QCoro::Task<> follow(QCoro::Task<> task, std::shared_ptr<Race> race)
{
    try {
        co_await std::move(task);
    } catch (...) {
        race->error = std::current_exception();
    }
    race->finished = true;
    race->gate.open();
}

QCoro::Task<> closeAfter(Clock &clock, std::chrono::milliseconds limit, std::shared_ptr<Race> race)
{
    co_await clock.sleepFor(limit);
    race->gate.open();
}

// Waits for `task` at most `limit`. True when it ended in time (its failure is rethrown); false when the
// time ran out first, in which case the task runs on by itself.
QCoro::Task<bool> finishWithin(QCoro::Task<> task, Clock &clock, std::chrono::milliseconds limit)
{
    auto race = std::make_shared<Race>();
    follow(std::move(task), race);
    if (!race->gate.isOpen()) {
        closeAfter(clock, limit, race);
        co_await qCoro(&race->gate, &Gate::opened);
    }
    if (race->error)
        std::rethrow_exception(race->error);
    co_return race->finished;
}

// What the reads brought, filled in as each ends (also after start-up has stopped waiting).
struct StoredSettings
{
    std::optional<QString> server;
    bool serverRead = false;
    std::optional<QString> theme;
    bool themeRead = false;
    QStringList errors;
};

QCoro::Task<> readKv(AppDb &db, QString key, std::shared_ptr<StoredSettings> into,
                     std::optional<QString> StoredSettings::*value, bool StoredSettings::*read)
{
    try {
        const std::optional<QString> text = co_await db.getKv(key);
        (*into).*value = text;
        (*into).*read = true;
    } catch (...) {
        into->errors.append(describeError(std::current_exception()));
    }
}

QCoro::Task<> loadTokens(TokenStore &tokens, std::shared_ptr<StoredSettings> into)
{
    try {
        co_await tokens.load();
    } catch (...) {
        into->errors.append(describeError(std::current_exception()));
    }
}

// The three reads run side by side; this ends when all three have.
QCoro::Task<> readAll(AppDb &db, TokenStore &tokens, std::shared_ptr<StoredSettings> into)
{
    auto server = readKv(db, u"server_url"_s, into, &StoredSettings::server, &StoredSettings::serverRead);
    auto theme = readKv(db, u"theme"_s, into, &StoredSettings::theme, &StoredSettings::themeRead);
    auto load = loadTokens(tokens, into);
    co_await std::move(server);
    co_await std::move(theme);
    co_await std::move(load);
}

} // namespace

bool isRetiredServer(const QString &url)
{
    static const QSet<QString> retired{QString::fromUtf16(build::retiredServer)};
    return retired.contains(url);
}

QCoro::Task<AppSettings> readStartupSettings(AppDb &db, TokenStore &tokens, Clock &clock)
{
    auto stored = std::make_shared<StoredSettings>();
    QStringList problems;
    // Each awaited task sits in a variable of its own: GCC 12 destroys temporaries inside an awaited
    // expression twice.
    QCoro::Task<> reads = readAll(db, tokens, stored);
    if (!co_await finishWithin(std::move(reads), clock, startupReadBound))
        problems.append(
            u"the stored settings were not read within %1 seconds"_s.arg(startupReadBound.count() / 1000));
    // Whatever was read in time is used; a read still running is not waited for.
    const StoredSettings read = *stored;
    problems.append(read.errors);

    AppSettings settings;
    settings.themeMode = themeModeFromName(read.themeRead ? read.theme : std::nullopt);
    if (read.serverRead)
        settings.serverUrl = read.server.value_or(QString());
    if (read.serverRead && isRetiredServer(settings.serverUrl)) {
        settings.serverUrl = QString::fromUtf16(build::defaultServer);
        try {
            QCoro::Task<> repair = db.setKv(u"server_url"_s, settings.serverUrl);
            if (!co_await finishWithin(std::move(repair), clock, startupReadBound))
                problems.append(u"the repaired server address was not stored in time"_s);
        } catch (...) {
            problems.append(describeError(std::current_exception()));
        }
    }
    if (!problems.isEmpty())
        printToDebugConsole(u"Starting without cached settings: "_s + problems.join(u"; "_s));
    co_return settings;
}

} // namespace corvanel

#include "startup.moc"
