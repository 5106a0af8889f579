/*
 * Holds the session's tokens in memory and mirrors the refresh token and the session id in a
 * secure store, from which load() picks them up in a later run. TokenStore knows only the
 * SecureStore interface; KeychainStore serves it with one QtKeychain job per call, run through
 * runJob(), and MemorySecureStore with a hash. save() and clear() change the memory before they
 * first wait for the store, so other code sees the new state while the store is still working.
 */
#include "data/api/token_store.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

// Entries are found again only under the service name they were written with, so a changed name
// would lose the stored session.
const QString keychainService = u"Corvanel"_s;

// Runs a QtKeychain job to its end. The job is not auto-deleted: it must outlive the queued
// delivery of its finished signal, which resumes this coroutine.
template <typename Job> QCoro::Task<std::unique_ptr<Job>> runJob(std::unique_ptr<Job> job)
{
    job->setAutoDelete(false);
    // The wait is set up before the job starts, so that its finished signal cannot come while
    // nobody listens.
    auto finished = qCoro(static_cast<QKeychain::Job *>(job.get()), &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
    co_return job;
}

} // namespace

QCoro::Task<SecureStore::ReadResult> KeychainStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(keychainService);
    job->setKey(key);
    job = co_await runJob(std::move(job));
    ReadResult result;
    // A missing entry is an answer, not a failure: ok is true and the value stays empty, as on a
    // first run.
    result.ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    if (job->error() == QKeychain::NoError)
        result.value = job->textData();
    co_return result;
}

QCoro::Task<bool> KeychainStore::write(QString key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(keychainService);
    job->setKey(key);
    job->setTextData(value);
    job = co_await runJob(std::move(job));
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(keychainService);
    job->setKey(key);
    job = co_await runJob(std::move(job));
    // An entry that is already gone counts as removed, since the key holds nothing afterwards.
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

QCoro::Task<SecureStore::ReadResult> MemorySecureStore::read(QString key)
{
    ReadResult result;
    result.ok = !m_failing;
    if (result.ok && m_entries.contains(key))
        result.value = m_entries.value(key);
    co_return result;
}

QCoro::Task<bool> MemorySecureStore::write(QString key, QString value)
{
    if (m_failing)
        co_return false;
    m_entries.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemorySecureStore::remove(QString key)
{
    if (m_failing)
        co_return false;
    m_entries.remove(key);
    co_return true;
}

TokenStore::TokenStore(std::unique_ptr<SecureStore> store) : m_store(std::move(store)) {}

QCoro::Task<> TokenStore::load()
{
    const auto refresh = co_await m_store->read(refreshKey);
    const auto session = co_await m_store->read(sessionKey);
    if (!refresh.ok || !session.ok) {
        // Without a readable store there is no session to resume: start signed out.
        m_refreshToken.reset();
        co_return;
    }
    // An entry the store does not have arrives as an empty optional and leaves the member empty.
    m_refreshToken = refresh.value;
    m_sessionId = session.value;
}

QCoro::Task<bool> TokenStore::save(QJsonObject answer)
{
    const auto text = [&answer](const QString &key) -> std::optional<QString> {
        const auto v = answer.value(key);
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    const auto access = text(u"access_token"_s);
    const auto expires = text(u"access_expires_at"_s);
    const auto refresh = text(u"refresh_token"_s);
    const auto session = text(u"session_id"_s);
    // No member is assigned until all four texts and the date have passed, so a rejected answer
    // leaves the previous session whole.
    if (!access || !expires || !refresh || !session)
        co_return false;
    const auto expiresAt = QDateTime::fromString(*expires, Qt::ISODateWithMs);
    if (!expiresAt.isValid())
        co_return false;

    m_accessToken = access;
    // Kept in UTC: 12:00 at +02:00 becomes 10:00.
    m_accessExpiresAt = expiresAt.toUTC();
    m_refreshToken = refresh;
    m_sessionId = session;
    co_await m_store->write(refreshKey, *refresh);
    co_await m_store->write(sessionKey, *session);
    co_return true;
}

QCoro::Task<> TokenStore::clear()
{
    // Memory goes first, so that code running while the store is still removing finds no token.
    m_accessToken.reset();
    m_accessExpiresAt.reset();
    m_refreshToken.reset();
    m_sessionId.reset();
    co_await m_store->remove(refreshKey);
    co_await m_store->remove(sessionKey);
}

} // namespace corvanel
