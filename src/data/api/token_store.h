#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

// Where the long-lived secrets are kept. The platform's secure store in the program; an in-memory
// store in tests, so that no test depends on a keyring being present.
class SecureStore
{
public:
    struct ReadResult
    {
        bool ok = false;              // false when the store itself failed
        std::optional<QString> value; // none when nothing is stored under the key
    };

    virtual ~SecureStore() = default;
    virtual QCoro::Task<ReadResult> read(QString key) = 0;
    // Both return whether the store did what was asked.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

// The operating system's secret store through QtKeychain: Credential Manager on Windows, the
// Keychain on macOS, the Secret Service on Linux. Never falls back to plain-text storage.
class KeychainStore : public SecureStore
{
public:
    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
};

// Keeps the secrets in memory; can be told to fail like a broken or missing keyring.
class MemorySecureStore : public SecureStore
{
public:
    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    void setFailing(bool failing) { m_failing = failing; }
    const QHash<QString, QString> &entries() const { return m_entries; }

private:
    QHash<QString, QString> m_entries;
    bool m_failing = false;
};

// The session's tokens. The access token lives in memory only, so the first request of a run
// always refreshes; the refresh token and the session id are kept in the secure store.
class TokenStore
{
public:
    static inline const QString refreshKey = QStringLiteral("tamvo_refresh");
    static inline const QString sessionKey = QStringLiteral("tamvo_session");

    explicit TokenStore(std::unique_ptr<SecureStore> store);

    const std::optional<QString> &accessToken() const { return m_accessToken; }
    const std::optional<QDateTime> &accessExpiresAt() const { return m_accessExpiresAt; }
    const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    const std::optional<QString> &sessionId() const { return m_sessionId; }

    // Reads the stored refresh token and session id. A failing store leaves the user signed out.
    QCoro::Task<> load();
    // Takes the four tokens of a token answer and stores the long-lived ones. Returns false, and
    // changes nothing, when the answer lacks one of them. A failed write is not an error: the
    // tokens still work for this run.
    QCoro::Task<bool> save(QJsonObject answer);
    // Forgets every token, then removes the stored ones, ignoring failures.
    QCoro::Task<> clear();

private:
    std::unique_ptr<SecureStore> m_store;
    std::optional<QString> m_accessToken;
    std::optional<QDateTime> m_accessExpiresAt;
    std::optional<QString> m_refreshToken;
    std::optional<QString> m_sessionId;
};

} // namespace corvanel
