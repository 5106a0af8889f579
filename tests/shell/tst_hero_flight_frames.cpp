// The post's picture flying from its row into the post's page, on the real shell and posts screen:
// frames grabbed at set moments of the page change (the animation clock is driven by the test) are
// saved as screenshots/flight-NN.png in the build folder, and the flight's path is checked.
#include "core/clock.h"
#include "core/motion.h"
#include "core/theme/design_setup.h"
#include "core/widgets/hero_flight.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "state/navigator.h"
#include "state/app_state.h"
#include "state/router.h"
#include "support/scripted_server.h"

#include <QAbstractAnimation>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace corvanel;
using namespace corvanel::test;
using namespace Qt::StringLiterals;

namespace {

// Animation time that moves only when the test says so, so that a frame shows a chosen moment.
class SteppedAnimationDriver : public QAnimationDriver
{
public:
    qint64 elapsed() const override { return m_ms; }
    void step(int ms)
    {
        m_ms += ms;
        advance();
    }

private:
    qint64 m_ms = 0;
};

// A picture that is easy to follow: a warm gradient with a white disc.
QByteArray picturePng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(0xFF, 0x5A, 0x36));
    gradient.setColorAt(1, QColor(0x6B, 0x2F, 0xD9));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(width * 0.35, height * 0.4), width * 0.18, width * 0.18);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

CachedEntity entity(const QString &kind, const QString &id, const QJsonObject &json,
                    std::optional<QString> clientId = {}, std::optional<QString> status = {},
                    std::optional<Timestamp> sortAt = {})
{
    return CachedEntity{kind, id, std::move(clientId), std::move(status), sortAt, json};
}

Post scheduledPost(const QString &id, const QString &caption, int hoursAhead, bool withMedia)
{
    Post post;
    post.id = id;
    post.clientId = u"c1"_s;
    post.status = u"scheduled"_s;
    post.caption = caption;
    post.timezone = u"Europe/London"_s;
    post.createdAt = Timestamp(QDateTime::currentDateTimeUtc());
    post.updatedAt = post.createdAt;
    post.scheduledAt = Timestamp(QDateTime::currentDateTimeUtc().addSecs(3600 * hoursAhead));
    PostTarget target;
    target.accountId = u"x1"_s;
    post.targets = {target};
    if (withMedia) {
        post.media = {PostMedia{.mediaId = u"m-"_s + id,
                                .position = 0,
                                .crop = u"4:5"_s,
                                .item = {.kind = u"image"_s,
                                         .storageKey = u"media/"_s + id,
                                         .thumbKey = u"thumbs/"_s + id,
                                         .width = 800,
                                         .height = 1000}}};
    }
    return post;
}

} // namespace

class HeroFlightFrames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Motion::instance()->setReduced(false);
        m_db = std::make_unique<AppDb>(m_dir.path());
        auto secure = std::make_unique<MemorySecureStore>();
        QCoro::waitFor(secure->write(TokenStore::refreshKey, u"refresh"_s));
        m_tokens = std::make_unique<TokenStore>(std::move(secure));
        QCoro::waitFor(m_tokens->load());
        m_state = std::make_unique<AppState>(*m_db, *m_tokens, AppSettings{m_server.url(), ThemeMode::Light},
                                             Clock::system());

        // The thumbnail and the full picture of the post that opens, as often as they are asked for.
        for (int i = 0; i < 4; ++i) {
            m_server.enqueue(ScriptedServer::Answer{ScriptedServer::response(200, picturePng(160, 200), "image/png"),
                                                    u"/media/thumbs/p2"_s});
            m_server.enqueue(ScriptedServer::Answer{ScriptedServer::response(200, picturePng(800, 1000), "image/png"),
                                                    u"/media/media/p2"_s});
        }

        Client bloom;
        bloom.id = u"c1"_s;
        bloom.name = u"Bloom"_s;
        bloom.color = u"#FF6600"_s;
        bloom.timezone = u"Europe/London"_s;
        Account x;
        x.id = u"x1"_s;
        x.clientId = u"c1"_s;
        x.platform = u"x"_s;
        x.handle = u"bloom"_s;
        x.status = u"connected"_s;
        QList<CachedEntity> rows{entity(u"client"_s, bloom.id, bloom.toJson()),
                                 entity(u"account"_s, x.id, x.toJson(), x.clientId)};
        const QList<Post> posts{scheduledPost(u"p1"_s, u"Spring opening hours"_s, 2, false),
                                scheduledPost(u"p2"_s, u"Tulips are in: come and see"_s, 5, true),
                                scheduledPost(u"p3"_s, u"Weekend market, stall 12"_s, 30, false)};
        for (const Post &post : posts)
            rows.append(entity(u"post"_s, post.id, post.toJson(), post.clientId, post.status, post.sortAt()));
        finish(m_db->upsertAll(rows)).result();
    }

    void cleanupTestCase()
    {
        m_view.reset();
        m_state.reset();
        m_tokens.reset();
        m_db.reset();
    }

    void pictureFliesFromTheRowIntoThePage()
    {
        m_view = std::make_unique<QQuickView>();
        setUpDesignSystem(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1000, 720);
        m_view->setColor(Qt::white);
        m_view->setSource(QUrl(u"qrc:/Corvanel/Shell/AppShell.qml"_s));
        QCOMPARE(m_view->status(), QQuickView::Ready);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_state->router()->go(u"/posts"_s);

        // The row's thumbnail, loaded and at rest.
        QQuickItem *root = m_view->rootObject();
        const auto rowSpots = [root] {
            QList<HeroSpot> found;
            for (const HeroSpot &spot : HeroRegistry::instance().spotsOn(root)) {
                if (spot.key == u"post-media-p2")
                    found.append(spot);
            }
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(rowSpots().size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor(u"/media/thumbs/p2"_s).isEmpty(), 10000);
        QTest::qWait(600);
        const QRectF rowRect = rowSpots().first().rect;

        auto *stage = root->findChild<HeroStage *>();
        QVERIFY(stage);
        SteppedAnimationDriver clock;
        clock.install();

        // Narrower than 1100: the post opens as a page of its own.
        m_state->navigator()->openPost(u"p2"_s, m_view->width());
        // The page reads its post from the cache and loads its picture, while the animation clock
        // waits: the flight starts as soon as the page's picture shows.
        QTRY_VERIFY_WITH_TIMEOUT(!stage->flights().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.requestsFor(u"/media/media/p2"_s).isEmpty(), 10000);
        QTest::qWait(600);
        auto *flight = qobject_cast<HeroFlightView *>(stage->flights().first());
        QCOMPARE(flight->key(), u"post-media-p2"_s);
        QCOMPARE(stage->mapRectToScene(flight->rect()), rowRect);

        const QDir out(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(out.mkpath(u"."_s));
        // The last moment is after the landing: the page's own picture shows in its place.
        const QList<int> moments{0, 30, 60, 90, 120, 160, 200, 240, 320};
        QList<QRectF> path;
        int elapsed = 0;
        for (int i = 0; i < moments.size(); ++i) {
            clock.step(moments.at(i) - elapsed);
            elapsed = moments.at(i);
            const QImage frame = m_view->grabWindow();
            QVERIFY(frame.save(out.filePath(u"flight-%1.png"_s.arg(i, 2, 10, QLatin1Char('0')))));
            if (!stage->flights().isEmpty())
                path.append(stage->mapRectToScene(flight->rect()));
        }
        clock.uninstall();
        QVERIFY(stage->flights().isEmpty());
        const QImage landed = m_view->grabWindow();
        const QRectF end = path.last();
        const QColor inPicture = landed.pixelColor(QPointF(end.center().x(), end.top() + end.height() * 0.85).toPoint());
        // The picture's gradient, not the page's plain background.
        QVERIFY2(inPicture.red() - inPicture.green() > 40, qPrintable(inPicture.name()));

        // The picture grows from the row's thumbnail towards the page's picture (the spring may pass
        // its end by a hair on the way) and then lands.
        QVERIFY2(path.size() >= 5, qPrintable(QString::number(path.size())));
        for (int i = 1; i < path.size(); ++i)
            QVERIFY2(path.at(i).width() >= path.at(i - 1).width() - 0.02 * path.last().width(), qPrintable(QString::number(i)));
        QVERIFY(path.last().width() > rowRect.width() * 4);
        QTRY_VERIFY(stage->flights().isEmpty());
        const QList<HeroSpot> onPage = rowSpots();
        QVERIFY(std::any_of(onPage.cbegin(), onPage.cend(),
                            [&path](const HeroSpot &s) { return qAbs(s.rect.width() - path.last().width()) < 2; }));
    }

private:
    ScriptedServer m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<AppDb> m_db;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<QQuickView> m_view;
};

QTEST_MAIN(HeroFlightFrames)
#include "tst_hero_flight_frames.moc"
