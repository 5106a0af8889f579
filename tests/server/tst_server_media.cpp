// Uploads into a client's media library and the stored files, over HTTP.
#include "local_server.h"

#include <QImage>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel::test;

// The functions share one server and one client, both made in initTestCase(), so uploads add up in
// one library while Qt Test runs the slots in the order they are declared. A check on the
// library's contents or order therefore has to allow for what earlier functions stored.
class TestServerMedia : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    QString m_client;

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<LocalServer>();
        QVERIFY(m_server->startWithOwner());
        m_client = m_server->addClient(u"Media"_s);
        QVERIFY(!m_client.isEmpty());
    }

    // The picture comes back byte for byte under its key, with a JPEG thumbnail of at most 480
    // pixels, and the library lists it first.
    void pictureRoundTrip()
    {
        const QByteArray png = testPicture("PNG", 1200, 600);
        // The space and the upper-case extension are deliberate: the type must be recognised
        // whatever the case, and the name must come back as it was sent.
        const HttpResult r = m_server->upload(m_client, u"Summer Menu.PNG"_s, png, "image/png");
        QCOMPARE(r.status, 201);
        const QJsonObject item = r.json();
        QCOMPARE(item[u"client_id"_s].toString(), m_client);
        QCOMPARE(item[u"kind"_s].toString(), u"image"_s);
        QCOMPARE(item[u"filename"_s].toString(), u"Summer Menu.PNG"_s);
        QCOMPARE(item[u"width"_s].toInt(), 1200);
        QCOMPARE(item[u"height"_s].toInt(), 600);

        HttpResult file = httpRequest("GET", m_server->url(u"/media/"_s + item[u"storage_key"_s].toString()));
        QCOMPARE(file.status, 200);
        QCOMPARE(file.body, png);

        file = httpRequest("GET", m_server->url(u"/media/"_s + item[u"thumb_key"_s].toString()));
        QCOMPARE(file.status, 200);
        const QImage thumb = QImage::fromData(file.body, "JPEG");
        // The longer side sets the scale: 480 / 1200 = 0.4, so 600 becomes 240 and the proportions
        // stay.
        QCOMPARE(thumb.size(), QSize(480, 240));
        // The half-transparent picture is laid on white, not on black.
        QVERIFY(qRed(thumb.pixel(10, 10)) > 100);

        const QJsonArray library =
            jsonList(m_server->asOwner("GET", u"/api/clients/%1/media?limit=300"_s.arg(m_client)));
        QVERIFY(!library.isEmpty());
        // Comparing the whole object makes the list and the upload reply agree in each field, not
        // just in the id.
        QCOMPARE(library.first().toObject(), item);
    }

    void eachPictureType_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpg") << u"a.jpg"_s << QByteArray("JPEG");
        QTest::newRow("jpeg") << u"a.jpeg"_s << QByteArray("JPEG");
        QTest::newRow("png") << u"a.png"_s << QByteArray("PNG");
        // Qt reads and writes WebP through an image plugin, so this row depends on what is
        // installed.
        QTest::newRow("webp") << u"a.webp"_s << QByteArray("WEBP");
    }

    void eachPictureType()
    {
        QFETCH(QString, filename);
        QFETCH(QByteArray, format);
        const QByteArray data = testPicture(format.constData(), 30, 20);
        QVERIFY2(!data.isEmpty(), "this machine cannot write that format");
        const HttpResult r = m_server->upload(m_client, filename, data, "image/" + format.toLower());
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json()[u"width"_s].toInt(), 30);
        // A 30 x 20 picture is far below the thumbnail limit and still gets a thumbnail key.
        QVERIFY(r.json()[u"thumb_key"_s].isString());
    }

    void videoHasNoThumbnail()
    {
        // These bytes are no playable video, so the 201 shows that a video is taken without its
        // content being decoded.
        const HttpResult r = m_server->upload(m_client, u"clip.mp4"_s, QByteArray(4096, '\x01'), "video/mp4");
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json()[u"kind"_s].toString(), u"video"_s);
        QVERIFY(r.json()[u"thumb_key"_s].isNull());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("status");
        // The bytes are a valid PNG, so the 415 in this row and the next can only come from the
        // file name.
        QTest::newRow("a GIF") << u"cat.gif"_s << testPicture("PNG") << 415;
        QTest::newRow("no extension") << u"picture"_s << testPicture("PNG") << 415;
        QTest::newRow("an empty file") << u"empty.jpg"_s << QByteArray() << 400;
        QTest::newRow("not a picture") << u"fake.jpg"_s << QByteArray("this is not a jpeg at all") << 400;
        // 100 * 1024 * 1024 + 1 = 104857601 bytes, one more than the limit allows.
        QTest::newRow("over 100 MB") << u"huge.mov"_s << QByteArray(100 * 1024 * 1024 + 1, 'v') << 413;
    }

    void refusals()
    {
        QFETCH(QString, filename);
        QFETCH(QByteArray, data);
        QFETCH(int, status);
        // Each row sends the same neutral content type, so the name and the data alone decide the
        // status.
        const HttpResult r = m_server->upload(m_client, filename, data, "application/octet-stream");
        QCOMPARE(r.status, status);
        QVERIFY(!r.json()[u"error"_s][u"message"_s].toString().isEmpty());
    }

    void uploadNeedsAMultipartForm()
    {
        const HttpResult r = m_server->callRaw("POST", u"/api/clients/%1/media"_s.arg(m_client),
                                               "{\"file\": 1}", m_server->owner.accessToken);
        QCOMPARE(r.status, 400);
        // This form is well made, so the 404 comes from the unknown client.
        QCOMPARE(m_server->upload(u"nope"_s, u"a.png"_s, testPicture("PNG"), "image/png").status, 404);
    }

    void onlyStoredFilesAreServed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("unknown key") << u"/media/abc/def.jpg"_s;
        // %2e%2e decodes to "..", which would lead out of the media folder.
        QTest::newRow("the database, by a climb") << u"/media/%2e%2e/corvanel-server.sqlite"_s;
        // Here the slash itself is encoded, so ".." and the file name form one path segment until
        // %2f is decoded.
        QTest::newRow("the database, encoded slash") << u"/media/..%2fcorvanel-server.sqlite"_s;
    }

    void onlyStoredFilesAreServed()
    {
        QFETCH(QString, path);
        QCOMPARE(httpRequest("GET", m_server->url(path)).status, 404);
    }
};

// QImage and the network code need no window system, so a plain QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestServerMedia)
#include "tst_server_media.moc"
