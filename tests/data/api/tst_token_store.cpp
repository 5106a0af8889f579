/*
 * Checks which tokens from a sign-in answer are kept in memory, which reach the secure store, and
 * what happens when either the answer or the store is bad. Tests pass an in-memory secure store to
 * TokenStore, run its tasks to the end with finish(), then compare the getters with the store's
 * entries.
 */
#include "data/api/token_store.h"
#include "task_outcome.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// A complete answer that tests may alter. The expiry has an offset on purpose: 12:00 at +02:00 is
// 10:00 UTC.
QJsonObject tokenAnswer()
{
    return {{u"access_token"_s, u"a1"_s},
            {u"access_expires_at"_s, u"2030-05-01T12:00:00+02:00"_s},
            {u"refresh_token"_s, u"r1"_s},
            {u"session_id"_s, u"s1"_s}};
}

} // namespace

class TokenStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveKeepsOnlyTheLongLivedTokens()
    {
        // TokenStore owns the store; the raw pointer is for looking inside and is valid only while
        // tokens exists.
        auto *store = new MemorySecureStore;
        TokenStore tokens{std::unique_ptr<SecureStore>(store)};
        QCOMPARE(finish(tokens.save(tokenAnswer())).result(), true);
        QCOMPARE(tokens.accessToken(), u"a1"_s);
        QCOMPARE(tokens.accessExpiresAt(), QDateTime(QDate(2030, 5, 1), QTime(10, 0), Qt::UTC));
        // QDateTime compares moments, not time zones, so the check above would also pass for an
        // unconverted time.
        QCOMPARE(tokens.accessExpiresAt()->timeSpec(), Qt::UTC);
        // The access token and its expiry must not be written to the store.
        QCOMPARE(store->entries(), (QHash<QString, QString>{{TokenStore::refreshKey, u"r1"_s},
                                                            {TokenStore::sessionKey, u"s1"_s}}));

        // A new run knows the session but has no access token yet.
        TokenStore next{std::make_unique<MemorySecureStore>(*store)};
        finish(next.load());
        QCOMPARE(next.refreshToken(), u"r1"_s);
        QCOMPARE(next.sessionId(), u"s1"_s);
        QVERIFY(!next.accessToken());

        finish(tokens.clear());
        QVERIFY(!tokens.accessToken() && !tokens.accessExpiresAt() && !tokens.refreshToken() &&
                !tokens.sessionId());
        QVERIFY(store->entries().isEmpty());
    }

    void incompleteAnswerChangesNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // An undefined value tells the test to take the key out of the answer instead of replacing
        // it.
        for (const auto &key :
             {u"access_token"_s, u"access_expires_at"_s, u"refresh_token"_s, u"session_id"_s})
            QTest::addRow("%s missing", qPrintable(key)) << key << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("token not text") << u"refresh_token"_s << QJsonValue(42);
        QTest::newRow("expiry not a time") << u"access_expires_at"_s << QJsonValue(u"tomorrow"_s);
    }

    void incompleteAnswerChangesNothing()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        auto answer = tokenAnswer();
        if (value.isUndefined())
            answer.remove(key);
        else
            answer.insert(key, value);
        auto *store = new MemorySecureStore;
        TokenStore tokens{std::unique_ptr<SecureStore>(store)};
        // save() takes all of the answer or none: one bad field leaves both memory and store
        // untouched, even if the other three are fine.
        QCOMPARE(finish(tokens.save(answer)).result(), false);
        QVERIFY(!tokens.accessToken() && !tokens.refreshToken());
        QVERIFY(store->entries().isEmpty());
    }

    // A broken or missing keyring never stops the program: it starts signed out, and a session
    // begun in this run still works without being remembered.
    void failingStore()
    {
        auto *store = new MemorySecureStore;
        // Written before the store starts failing, so the empty refresh token after load() comes
        // from the failed read and not from an empty store.
        store->write(TokenStore::refreshKey, u"r0"_s);
        store->setFailing(true);
        TokenStore tokens{std::unique_ptr<SecureStore>(store)};
        QVERIFY(finish(tokens.load()).value);
        QVERIFY(!tokens.refreshToken());

        // save() reports success although nothing could be written, because the tokens are held in
        // memory.
        QCOMPARE(finish(tokens.save(tokenAnswer())).result(), true);
        QCOMPARE(tokens.refreshToken(), u"r1"_s);
        QVERIFY(finish(tokens.clear()).value);
        QVERIFY(!tokens.refreshToken());
    }
};

QTEST_GUILESS_MAIN(TokenStoreTest)
#include "tst_token_store.moc"
