/*
 * Makes and checks the server's secrets. Random ids, tokens and salts draw on one helper over the
 * system generator, and SHA-256 digests come out as hex so they can be kept as text. A stored
 * password carries its own algorithm name, iteration count and salt, so checking it needs only
 * that text and the typed password.
 */
#include "server/secrets.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

constexpr int pbkdf2Iterations = 100000;
constexpr int digestBytes = 32;

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    auto *gen = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        out[i] = char(gen->bounded(256));
    return out;
}

} // namespace

QString randomHex(int bytes)
{
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

QString randomToken()
{
    // 32 bytes become 43 characters, as each character carries 6 of the 256 bits. The base64url
    // alphabet lets a token stand in a URL path as it is.
    return QString::fromLatin1(
        randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all bytes instead of stopping at the first mismatch, so the
    // time taken doesn't tell how many leading bytes were right.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString hashPassword(const QString &password)
{
    const QByteArray salt = randomBytes(16);
    const QByteArray digest = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, pbkdf2Iterations, digestBytes);
    return u"pbkdf2-sha256$%1$%2$%3"_s.arg(QString::number(pbkdf2Iterations),
                                           QString::fromLatin1(salt.toBase64()),
                                           QString::fromLatin1(digest.toBase64()));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != u"pbkdf2-sha256"_s)
        return false;
    bool ok = false;
    // The count comes from the stored text, not from pbkdf2Iterations, so raising the constant
    // leaves older passwords verifiable.
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray digest = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, quint64(expected.size()));
    return constantTimeEquals(digest, expected);
}

} // namespace corvanel::server
