#include "core/theme/design_setup.h"
#include "features/composer/composer_world.h"
#include "support/scripted_server.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

using namespace corvanel;
using namespace corvanel::test;

// What the shortcut tests ask of the program's state and of the server behind it.
class Fixture : public QObject
{
    Q_OBJECT

public:
    Fixture(World &world, ScriptedServer &server) : m_world(world), m_server(server) {}

    // A small file to upload, as a file URL.
    Q_INVOKABLE QUrl file(const QString &name) const
    {
        const QString path = m_world.dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray(2048, 'x')) != 2048)
            qWarning("Could not write the test file");
        return QUrl::fromLocalFile(path);
    }
    // The next upload gets no answer while the test runs.
    Q_INVOKABLE void stallNextUpload()
    {
        m_server.enqueue(ScriptedServer::Answer{QByteArray(), QStringLiteral("/api/clients/c1/media"), 0, true});
    }
    Q_INVOKABLE void clearUnsentPost() { finish(m_world.state->repository()->clearComposerDraft(QStringLiteral("new"))).result(); }
    Q_INVOKABLE int outboxCount() { return int(m_world.outbox().size()); }

private:
    World &m_world;
    ScriptedServer &m_server;
};

// The program's state on a cache with Bloom and its accounts, Bloom selected, talking to a scripted
// server whose uploads can be held; real time, so that a held upload outlasts the test. Motion is
// reduced so that the sheets settle at once.
class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qputenv("CORVANEL_REDUCED_MOTION", "1");
        m_server = std::make_unique<ScriptedServer>();
        m_world = std::make_unique<World>(m_server->url(), 1.0);
        m_world->seed();
        m_world->selectClient(QStringLiteral("c1"));
        m_fixture = std::make_unique<Fixture>(*m_world, *m_server);
        setUpDesignSystem(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), m_fixture.get());
    }
    void cleanupTestCase()
    {
        m_fixture.reset();
        m_world.reset();
        m_server.reset();
    }

private:
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<World> m_world;
    std::unique_ptr<Fixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(composer_shortcut, Setup)

#include "tst_composer_shortcut.moc"
