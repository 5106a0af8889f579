#pragma once

#include <QByteArray>
#include <QString>

namespace corvanel::server {

// Lower-case hexadecimal text of `bytes` bytes from the system's secure random source.
QString randomHex(int bytes = 16);
// A bearer or one-time token: 32 secure random bytes in base64url without padding.
QString randomToken();
// SHA-256 as 64 lower-case hexadecimal digits. Tokens are stored only as this digest.
QString sha256Hex(const QByteArray &data);
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// Passwords are stored as "pbkdf2-sha256$<iterations>$<salt>$<digest>" (salt and digest in base64).
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);

inline constexpr int minimumPasswordLength = 12;

} // namespace corvanel::server
