/*
 * Shows the design system's gallery window, or with --shots photographs its pages in light and
 * dark and quits. A small HTTP server inside the program paints the sample pictures on request,
 * and the QML gets its address as imageBase before it loads. That server and the window share one
 * thread, so pictures arrive only while an event loop runs: exec() in normal use, the short loops
 * in settle() while shots are taken. The exit code is 1 when the QML does not load or a shot
 * cannot be written.
 */
#include "core/motion.h"
#include "core/theme/design_setup.h"
#include "core/theme/theme.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

// Pictures for avatars and thumbnails, made up on the spot and served over local HTTP so that the
// gallery loads them the way the program loads the server's media. /img/<n>.png is a picture;
// anything else is a 404.
QByteArray picture(int seed)
{
    QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor hues[] = {QColor(0xE8, 0x8D, 0x67), QColor(0x5B, 0x8E, 0x7D), QColor(0x45, 0x6C, 0xA8),
                           QColor(0xC9, 0x8B, 0xB9), QColor(0xD9, 0xB2, 0x4C), QColor(0x6D, 0x59, 0x7A)};
    // The same seed gives the same picture. The offset of 2 keeps the two hues different: seed 5
    // takes hues[5] and, as 7 % 6 is 1, hues[1].
    const QColor a = hues[seed % 6];
    const QColor b = hues[(seed + 2) % 6];
    QLinearGradient sky(0, 0, 240, 240);
    sky.setColorAt(0, a.lighter(130));
    sky.setColorAt(1, b);
    p.fillRect(image.rect(), sky);
    // Multiplication comes before the remainder, so seed 5 gives 115 % 100 = 15 and a centre at x
    // = 85.
    QRadialGradient sun(70 + seed * 23 % 100, 80, 70);
    sun.setColorAt(0, QColor(255, 250, 235, 230));
    sun.setColorAt(1, QColor(255, 250, 235, 0));
    p.fillRect(image.rect(), sun);
    p.setPen(Qt::NoPen);
    p.setBrush(b.darker(160));
    p.drawEllipse(QPointF(60 + seed * 37 % 120, 250), 150, 90);
    p.setBrush(a.darker(140));
    p.drawEllipse(QPointF(200 - seed * 11 % 60, 270), 130, 100);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void serveImages(QTcpServer *server)
{
    QObject::connect(server, &QTcpServer::newConnection, server, [server] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            // The server owns its sockets, so without this they would pile up until it is
            // destroyed.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                const QByteArray request = socket->readAll();
                const QList<QByteArray> words = request.left(request.indexOf('\r')).split(' ');
                const QByteArray path = words.size() > 1 ? words.at(1) : QByteArray();
                QByteArray body;
                bool found = false;
                if (path.startsWith("/img/") && path.endsWith(".png")) {
                    bool ok = false;
                    // Drops the 5 characters of "/img/" and the 4 of ".png": "/img/12.png" has 11,
                    // which leaves 2, "12". "/img/.png" leaves an empty text, which is no number
                    // and ends as a 404.
                    const int seed = path.mid(5, path.size() - 9).toInt(&ok);
                    found = ok && seed >= 0;
                    if (found)
                        body = picture(seed);
                }
                socket->write(found ? "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n"
                                    : "HTTP/1.0 404 Not Found\r\n");
                socket->write("Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
                socket->write(body);
                // Closes only after the bytes still queued have been written.
                socket->disconnectFromHost();
            });
        }
    });
}

// Waits long enough for entrances, cross-fades and springs to come to rest.
void settle(int ms)
{
    // A nested loop rather than a sleep, so that animations, rendering and the picture server go
    // on meanwhile.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Writes every gallery page in light and dark to DIR/<page>-<theme>.png.
int writeShots(QQuickWindow *window, const QString &dir)
{
    QDir().mkpath(dir);
    const QStringList pages = window->property("pageNames").toStringList();
    int written = 0;
    for (const QString &theme : {u"light"_s, u"dark"_s}) {
        corvanel::Theme::instance()->setMode(theme);
        for (int i = 0; i < pages.size(); ++i) {
            window->setProperty("page", i);
            // Back to the base size for each page, since the one before may have stretched the
            // window. The height is read after the pause, once the new page has been laid out.
            window->resize(1280, 900);
            settle(300);
            // Tall pages are shot whole.
            const int tall = qCeil(window->property("pageHeight").toReal());
            if (tall > window->height()) {
                window->resize(1280, tall);
                settle(200);
            }
            // Rests the pointer on the page's hover exhibit, if it has one.
            if (auto *target = window->property("hoverTarget").value<QQuickItem *>()) {
                const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
                QMouseEvent move(QEvent::MouseMove, at, at, window->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                // Goes straight to the window, so the desktop's real pointer stays where it is.
                QCoreApplication::sendEvent(window, &move);
            }
            settle(900);
            const QImage shot = window->grabWindow();
            const QString file = QDir(dir).filePath(u"%1-%2.png"_s.arg(pages.at(i), theme));
            // The first failure ends the run; files written before it stay.
            if (shot.isNull() || !shot.save(file)) {
                qWarning("Could not write %s", qUtf8Printable(file));
                return 1;
            }
            ++written;
            qInfo("%s", qUtf8Printable(file));
        }
    }
    return written > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription(u"Every piece of the Corvanel design system, in its states."_s);
    args.addHelpOption();
    const QCommandLineOption shots(u"shots"_s, u"Write every page in both themes as PNG files to <dir>, then quit."_s,
                                   u"dir"_s);
    args.addOption(shots);
    args.process(app);

    QTcpServer images;
    // Port 0 lets the system pick a free one, read back below through serverPort(). A failure here
    // only costs the pictures; the gallery still opens.
    if (!images.listen(QHostAddress::LocalHost, 0))
        qWarning("Gallery pictures unavailable: %s", qUtf8Printable(images.errorString()));
    serveImages(&images);

    QQmlApplicationEngine engine;
    corvanel::setUpDesignSystem(engine);
    engine.setInitialProperties({{u"imageBase"_s, u"http://127.0.0.1:%1"_s.arg(images.serverPort())}});
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(u"qrc:/Corvanel/Gallery/Gallery.qml"_s));
    // Covers a load that has already failed here, before exec() runs; the queued handler above
    // acts only once an event loop is running.
    if (engine.rootObjects().isEmpty())
        return 1;
    if (args.isSet(shots)) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        return window ? writeShots(window, args.value(shots)) : 1;
    }
    return QGuiApplication::exec();
}
