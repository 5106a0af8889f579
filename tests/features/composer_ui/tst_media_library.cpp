/*
 * Runs MediaLibraryModel through an ApiClient against a scripted HTTP server, so the request, the
 * parsing of the answer, the error text and the selection numbers are checked together. Each test
 * builds its own Library, queues answers on the server, calls open or reload, and waits in settled
 * for loading to end before it reads the rows. Afterwards it compares the model's state, and where
 * requests matter also what the server recorded.
 */
#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/token_store.h"
#include "features/composer/library/media_library.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// The id runs through the file name and both keys, so a row can be traced to its item: "a" gives
// a.jpg, c1/a and c1/a_t. The client_id stays c/1 even where a test opens c1, so the model is not
// expected to filter items by it.
QJsonObject item(const QString &id, const QString &kind = u"image"_s)
{
    return {{u"id"_s, id},
            {u"client_id"_s, u"c/1"_s},
            {u"kind"_s, kind},
            {u"filename"_s, id + u".jpg"_s},
            {u"storage_key"_s, u"c1/"_s + id},
            {u"thumb_key"_s, u"c1/"_s + id + u"_t"_s},
            {u"width"_s, 1080},
            {u"height"_s, 1350}};
}

// The answer is a bare JSON array. An object wrapping the array counts as a failed load, as
// failedLoads shows.
QByteArray list(const QStringList &ids)
{
    QJsonArray array;
    for (const QString &id : ids)
        array.append(item(id));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

struct Library
{
    // Members are built in the order they are declared, not as listed here: the server must exist
    // before its url() is read, and the model comes last because it takes api. Destruction runs
    // the other way, model first.
    Library() : tokens(std::make_unique<MemorySecureStore>()), api(tokens, server.url(), Clock::system()) {}

    // Runs the event loop so that replies can arrive, and gives false if loading has not ended
    // after 10 seconds. It returns true at once when nothing is loading, and a failed load also
    // counts as settled.
    bool settled() { return QTest::qWaitFor([this] { return !model.loading(); }, 10000); }

    // Reads each row's accessible name, which carries the selection number: "a.jpg" when not
    // picked, "a.jpg, selected 1" when picked first. One comparison thus covers row order and
    // numbering.
    QStringList numbers() const
    {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row);
            shown.append(at.data(MediaLibraryModel::AccessibleNameRole).toString());
        }
        return shown;
    }

    ScriptedServer server;
    TokenStore tokens;
    ApiClient api;
    MediaLibraryModel model{api};
};

} // namespace

// The media library's model: what it asks the server for, what it shows after a load or a failure,
// and the numbered selection the sheet hands back.
class MediaLibraryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsTheClientsMedia()
    {
        Library l;
        l.server.enqueue(200, list({u"a"_s, u"b"_s, u"c"_s}));
        l.model.open(u"c/1"_s);
        // Loading has to be on as soon as open returns; otherwise settled would pass before the
        // answer came.
        QVERIFY(l.model.loading());
        QVERIFY(l.settled());

        QCOMPARE(l.server.requests().size(), 1);
        const auto &request = l.server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        // The id is one path segment, whatever it holds.
        QCOMPARE(request.path, u"/api/clients/c%2F1/media"_s);
        QCOMPARE(request.query.queryItemValue(u"limit"_s), u"300"_s);

        QCOMPARE(l.model.rowCount(), 3);
        QVERIFY(l.model.error().isEmpty());
        QVERIFY(!l.model.empty());
        const QModelIndex first = l.model.index(0);
        QCOMPARE(first.data(MediaLibraryModel::ItemIdRole).toString(), u"a"_s);
        QCOMPARE(first.data(MediaLibraryModel::ThumbKeyRole).toString(), u"c1/a_t"_s);
        QCOMPARE(first.data(MediaLibraryModel::SelectedRole).toBool(), false);
        QCOMPARE(l.numbers(), (QStringList{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}));
    }

    void failedLoads_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused: the server's message")
            << ScriptedServer::response(403, R"({"error":{"code":"forbidden","message":"Not your client."}})")
            << u"Not your client."_s;
        // This answer and the next are valid JSON with status 200 but the wrong shape. They must
        // end as errors, and the text then carries the 200.
        QTest::newRow("not a list")
            << ScriptedServer::response(200, R"({"items":[]})") << u"Something went wrong (200). Try again in a moment."_s;
        // One item without its keys fails the whole load; the row is not just skipped.
        QTest::newRow("an item without its keys")
            << ScriptedServer::response(200, R"([{"id":"a"}])") << u"Something went wrong (200). Try again in a moment."_s;
    }

    void failedLoads()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        Library l;
        l.server.enqueue({.raw = answer});
        l.model.open(u"c1"_s);
        QVERIFY(l.settled());
        QCOMPARE(l.model.error(), error);
        QCOMPARE(l.model.rowCount(), 0);
        // No rows is not the same as empty: empty() needs a load that succeeded with no items, so
        // a failure shows its error and not the empty state.
        QVERIFY(!l.model.empty());

        // "Try again" forgets the error, shows the placeholders and loads anew.
        l.server.enqueue(200, list({u"a"_s}));
        l.model.reload();
        QVERIFY(l.model.loading());
        QVERIFY(l.model.error().isEmpty());
        QVERIFY(l.settled());
        QCOMPARE(l.model.rowCount(), 1);
        QCOMPARE(l.server.requests().size(), 2);
    }

    void noMedia()
    {
        Library l;
        l.server.enqueue(200, "[]");
        l.model.open(u"c1"_s);
        QVERIFY(l.settled());
        QVERIFY(l.model.empty());
        QCOMPARE(l.model.selectedCount(), 0);
        // Tapping nowhere selects nothing: "Add" stays off.
        l.model.toggle(0);
        QCOMPARE(l.model.selectedCount(), 0);
        QVERIFY(l.model.selectedItems().isEmpty());
    }

    void selectionIsNumberedInOrder()
    {
        Library l;
        l.server.enqueue(200, list({u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
        l.model.open(u"c1"_s);
        QVERIFY(l.settled());

        QSignalSpy changed(&l.model, &QAbstractItemModel::dataChanged);
        l.model.toggle(0);
        l.model.toggle(1);
        l.model.toggle(2);
        QCOMPARE(l.model.subtitle(), u"3 selected"_s);
        QCOMPARE(l.numbers(), (QStringList{u"a.jpg, selected 1"_s, u"b.jpg, selected 2"_s, u"c.jpg, selected 3"_s,
                                           u"d.jpg"_s}));

        // Dropping a moves b and c up, and their tiles hear of it.
        changed.clear();
        l.model.toggle(0);
        QCOMPARE(l.numbers(), (QStringList{u"a.jpg"_s, u"b.jpg, selected 1"_s, u"c.jpg, selected 2"_s, u"d.jpg"_s}));
        // One signal for each changed row: a loses its number, b goes from 2 to 1, c from 3 to 2,
        // and d stays as it was.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(l.model.index(1).data(MediaLibraryModel::NumberRole).toInt(), 1);

        // "Add" hands back b, c in the order they were picked.
        const QVariantList picked = l.model.selectedItems();
        QCOMPARE(picked.size(), 2);
        QCOMPARE(picked.at(0).value<MediaItem>(), MediaItem::fromJson(item(u"b"_s)));
        QCOMPARE(picked.at(1).value<MediaItem>(), MediaItem::fromJson(item(u"c"_s)));

        // The next visit starts with nothing picked and reads the library afresh.
        l.server.enqueue(200, list({u"a"_s, u"b"_s}));
        l.model.open(u"c1"_s);
        // Read before settled on purpose: open clears the selection at once, not when the new
        // answer arrives.
        QCOMPARE(l.model.selectedCount(), 0);
        QCOMPARE(l.model.subtitle(), QString());
        QVERIFY(l.settled());
        QCOMPARE(l.model.rowCount(), 2);
        QCOMPARE(l.server.requests().size(), 2);
    }

    void anEarlierClientsAnswerIsDropped()
    {
        // The first client's answer arrives after the second client's: the sheet shows the second's.
        Library l;
        // Each answer is tied to its client's path, so the delay of 300 ms holds back c1's answer
        // only.
        l.server.enqueue({.raw = ScriptedServer::response(200, list({u"old"_s})), .path = u"/api/clients/c1/media"_s,
                          .delayMs = 300});
        l.server.enqueue({.raw = ScriptedServer::response(200, list({u"new1"_s, u"new2"_s})),
                          .path = u"/api/clients/c2/media"_s});
        l.model.open(u"c1"_s);
        // The first request must have reached the server before the second open, or there would be
        // no late answer to drop.
        QVERIFY(QTest::qWaitFor([&] { return l.server.requests().size() == 1; }, 5000));
        l.model.open(u"c2"_s);
        QVERIFY(l.settled());
        // settled can return while c1's answer is still on its way. Waiting 500 ms outlasts its
        // 300 ms delay; a model that took it would now show the single row "old".
        QTest::qWait(500);
        QCOMPARE(l.server.unused(), 0);
        QCOMPARE(l.model.rowCount(), 2);
        QCOMPARE(l.model.index(0).data(MediaLibraryModel::ItemIdRole).toString(), u"new1"_s);
    }
};

QTEST_GUILESS_MAIN(MediaLibraryTest)
#include "tst_media_library.moc"
