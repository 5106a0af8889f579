#include "server/store.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSqlError>

using namespace Qt::StringLiterals;

#include "server/http.h"

namespace corvanel::server {

namespace {

// Each entry moves the schema one version up; applied in order inside one transaction.
const char *const migrations[] = {
    R"(CREATE TABLE workspace (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE users (
    id TEXT PRIMARY KEY, role TEXT NOT NULL, email TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
    client_id TEXT, password_hash TEXT NOT NULL, timezone TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE sessions (
    id TEXT PRIMARY KEY, user_id TEXT NOT NULL, device TEXT NOT NULL, platform TEXT NOT NULL,
    ip TEXT NOT NULL, started_at INTEGER NOT NULL, ended_at INTEGER, end_reason TEXT);
CREATE INDEX sessions_user ON sessions(user_id, started_at);
CREATE TABLE tokens (
    hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, kind TEXT NOT NULL,
    expires_at INTEGER, used_at INTEGER);
CREATE INDEX tokens_session ON tokens(session_id);
CREATE TABLE handoffs (
    id TEXT PRIMARY KEY, challenge TEXT NOT NULL, code TEXT NOT NULL, device TEXT NOT NULL,
    created_at INTEGER NOT NULL, user_id TEXT, confirmed_at INTEGER, claimed_at INTEGER);
CREATE TABLE clients (
    id TEXT PRIMARY KEY, name TEXT NOT NULL, color TEXT NOT NULL, timezone TEXT NOT NULL,
    posting_times TEXT NOT NULL, avatar_url TEXT, notes TEXT NOT NULL, archived INTEGER NOT NULL,
    created_at INTEGER NOT NULL);
CREATE TABLE accounts (
    id TEXT PRIMARY KEY, client_id TEXT NOT NULL, platform TEXT NOT NULL, handle TEXT NOT NULL,
    status TEXT NOT NULL, display_name TEXT NOT NULL, avatar_url TEXT, status_detail TEXT NOT NULL,
    token_expires_at INTEGER, inbox_status TEXT NOT NULL, inbox_detail TEXT NOT NULL,
    created_at INTEGER NOT NULL, UNIQUE (client_id, platform, handle));
CREATE TABLE connect_grants (
    token_hash TEXT PRIMARY KEY, client_id TEXT NOT NULL, platform TEXT NOT NULL,
    created_at INTEGER NOT NULL, used_at INTEGER);
CREATE TABLE posts (
    id TEXT PRIMARY KEY, client_id TEXT NOT NULL, status TEXT NOT NULL, caption TEXT NOT NULL,
    timezone TEXT NOT NULL, version INTEGER NOT NULL, created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL, scheduled_at INTEGER, published_at INTEGER,
    last_error TEXT NOT NULL, targets TEXT NOT NULL, media TEXT NOT NULL,
    approval_state TEXT NOT NULL, approvals TEXT NOT NULL, sort_at INTEGER NOT NULL);
CREATE INDEX posts_sort ON posts(sort_at, id);
CREATE INDEX posts_status ON posts(status, scheduled_at);
CREATE TABLE media (
    id TEXT PRIMARY KEY, client_id TEXT NOT NULL, kind TEXT NOT NULL, filename TEXT NOT NULL,
    mime TEXT NOT NULL, storage_key TEXT NOT NULL UNIQUE, thumb_key TEXT UNIQUE, width INTEGER,
    height INTEGER, size INTEGER NOT NULL, created_at INTEGER NOT NULL);
CREATE INDEX media_client ON media(client_id, created_at);
CREATE TABLE presence_beats (
    id INTEGER PRIMARY KEY AUTOINCREMENT, user_id TEXT NOT NULL, session_id TEXT NOT NULL,
    device TEXT NOT NULL, platform TEXT NOT NULL, state TEXT NOT NULL, at INTEGER NOT NULL);
CREATE INDEX presence_user ON presence_beats(user_id, at);
)",
    // The inbox: one thread per comment or direct-message conversation of an Instagram account. The
    // newest message times and the last text from the person are kept on the thread for listing.
    R"(CREATE TABLE inbox_threads (
    id TEXT PRIMARY KEY, client_id TEXT NOT NULL, account_id TEXT NOT NULL, kind TEXT NOT NULL,
    label TEXT NOT NULL, status TEXT NOT NULL, hidden INTEGER NOT NULL, author_handle TEXT NOT NULL,
    context TEXT, context_url TEXT, last_inbound_text TEXT, last_inbound_at INTEGER,
    last_message_at INTEGER NOT NULL);
CREATE INDEX inbox_threads_list ON inbox_threads(client_id, status, last_message_at);
CREATE TABLE inbox_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT, thread_id TEXT NOT NULL, from_us INTEGER NOT NULL,
    author_handle TEXT NOT NULL, text TEXT, created_at INTEGER NOT NULL);
CREATE INDEX inbox_messages_thread ON inbox_messages(thread_id, created_at, id);
)",
    // Answers kept for requests sent with an Idempotency-Key, per user, the newest last.
    R"(CREATE TABLE idempotency_keys (
    seq INTEGER PRIMARY KEY AUTOINCREMENT, user_id TEXT NOT NULL, key TEXT NOT NULL,
    fingerprint TEXT NOT NULL, status INTEGER NOT NULL, content_type TEXT NOT NULL, body BLOB NOT NULL,
    created_at INTEGER NOT NULL, UNIQUE (user_id, key));
)",
    // The audit log, hash-chained in id order; old entries move to the archive with their hashes.
    R"(CREATE TABLE activity (
    id INTEGER PRIMARY KEY, ts INTEGER NOT NULL, actor TEXT NOT NULL, actor_name TEXT NOT NULL,
    action TEXT NOT NULL, summary TEXT NOT NULL, client_id TEXT, source_device TEXT NOT NULL,
    source_platform TEXT NOT NULL, diff TEXT, prev_hash TEXT NOT NULL, hash TEXT NOT NULL);
CREATE INDEX activity_client ON activity(client_id, id);
CREATE INDEX activity_actor ON activity(actor, id);
CREATE INDEX activity_action ON activity(action, id);
CREATE INDEX activity_ts ON activity(ts);
CREATE TABLE activity_archive (
    id INTEGER PRIMARY KEY, ts INTEGER NOT NULL, actor TEXT NOT NULL, actor_name TEXT NOT NULL,
    action TEXT NOT NULL, summary TEXT NOT NULL, client_id TEXT, source_device TEXT NOT NULL,
    source_platform TEXT NOT NULL, diff TEXT, prev_hash TEXT NOT NULL, hash TEXT NOT NULL);
)",
    // Share links and client logins' invitations, both kept only as the digest of their secret token.
    // A login that was turned off keeps its row with the time it was turned off.
    R"(CREATE TABLE share_links (
    id TEXT PRIMARY KEY, client_id TEXT NOT NULL, kind TEXT NOT NULL, label TEXT NOT NULL,
    token_hash TEXT NOT NULL UNIQUE, created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL,
    revoked_at INTEGER);
CREATE INDEX share_links_client ON share_links(client_id, kind, created_at);
CREATE TABLE invites (
    token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL, used_at INTEGER);
CREATE INDEX invites_user ON invites(user_id);
ALTER TABLE users ADD COLUMN disabled_at INTEGER;
)",
    // Each person's own defaults, and every paid X request of the dry-run publisher, in thousandths of
    // a dollar so that a month's sums are exact.
    R"(ALTER TABLE users ADD COLUMN digest_hour INTEGER;
ALTER TABLE users ADD COLUMN location_tracking INTEGER NOT NULL DEFAULT 0;
CREATE TABLE x_requests (
    id INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL, client_id TEXT NOT NULL,
    account_id TEXT NOT NULL, handle TEXT NOT NULL, post_id TEXT NOT NULL, usd_thousandths INTEGER NOT NULL);
CREATE INDEX x_requests_at ON x_requests(at, client_id);
)",
};

} // namespace

Store::Store(const QString &dataDir)
    : m_dataDir(dataDir),
      m_connectionName(u"corvanel-server-"_s + QString::number(QRandomGenerator::system()->generate64(), 16))
{}

Store::~Store()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString Store::mediaDir() const
{
    return QDir(m_dataDir).filePath(u"media"_s);
}

bool Store::open(QString *error)
{
    if (!QDir().mkpath(m_dataDir) || !QDir().mkpath(mediaDir())) {
        *error = u"Cannot create the data folder %1"_s.arg(m_dataDir);
        return false;
    }
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    m_db.setDatabaseName(QDir(m_dataDir).filePath(u"corvanel-server.sqlite"_s));
    // Another process may hold the write lock for a moment (a maintenance script, sqlite3 opened on
    // the file): wait for it rather than fail the request with "database is locked".
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!m_db.open()) {
        *error = m_db.lastError().text();
        return false;
    }
    QSqlQuery(u"PRAGMA journal_mode=WAL"_s, m_db).finish();
    return migrate(error);
}

bool Store::migrate(QString *error)
{
    QSqlQuery q(m_db);
    if (!q.exec(u"PRAGMA user_version"_s) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    const int current = q.value(0).toInt();
    // A statement left running keeps SQLite from committing (and from beginning the next transaction).
    q.finish();
    const int target = int(std::size(migrations));
    if (current > target) {
        *error = u"The database was written by a newer server (schema %1)."_s.arg(current);
        return false;
    }
    for (int v = current; v < target; ++v) {
        if (!m_db.transaction()) {
            *error = m_db.lastError().text();
            return false;
        }
        const QStringList statements = QString::fromUtf8(migrations[v]).split(u';', Qt::SkipEmptyParts);
        for (const QString &statement : statements) {
            if (statement.trimmed().isEmpty())
                continue;
            if (!q.exec(statement)) {
                *error = q.lastError().text();
                m_db.rollback();
                return false;
            }
        }
        // PRAGMA takes no bound values; the number is ours.
        q.exec(u"PRAGMA user_version = %1"_s.arg(v + 1));
        q.finish();
        if (!m_db.commit()) {
            *error = m_db.lastError().text();
            m_db.rollback();
            return false;
        }
    }
    return true;
}

QSqlQuery Store::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        qWarning("Database: %s", qPrintable(q.lastError().text()));
        fail(500, u"database"_s, u"The server could not read its database."_s);
    }
    for (const QVariant &b : binds) {
        // A null QString is empty text here; SQL NULL is bound with an invalid QVariant (nullable()).
        if (b.typeId() == QMetaType::QString && b.toString().isNull())
            q.addBindValue(QString(QLatin1String("")));
        else
            q.addBindValue(b);
    }
    if (!q.exec()) {
        qWarning("Database: %s", qPrintable(q.lastError().text()));
        fail(500, u"database"_s, u"The server could not save that. Try again in a moment."_s);
    }
    return q;
}

QVariant Store::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = exec(sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

Store::Transaction::Transaction(Store &store) : m_store(store), m_outer(store.m_transactionDepth == 0)
{
    // The write lock is taken at the start: a transaction that reads first and writes later would
    // otherwise fail at once, without waiting, when another connection wrote in between.
    if (m_outer)
        m_store.exec(u"BEGIN IMMEDIATE"_s);
    ++m_store.m_transactionDepth;
}

Store::Transaction::~Transaction()
{
    --m_store.m_transactionDepth;
    if (m_outer && !m_done)
        m_store.m_db.rollback();
}

void Store::Transaction::commit()
{
    if (m_outer && !m_store.m_db.commit()) {
        // Reported, not taken for saved: the destructor rolls the transaction back.
        qWarning("Database: %s", qPrintable(m_store.m_db.lastError().text()));
        fail(500, u"database"_s, u"The server could not save that. Try again in a moment."_s);
    }
    m_done = true;
}

} // namespace corvanel::server
