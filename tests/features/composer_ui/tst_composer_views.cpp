#include "core/theme/design_setup.h"
#include "features/composer/composer_world.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

using namespace corvanel;
using namespace corvanel::test;

// What the QML tests ask of the program's state behind the views.
class Fixture : public QObject
{
    Q_OBJECT

public:
    explicit Fixture(World &world) : m_world(world) {}

    // Library items as the media library hands them over.
    Q_INVOKABLE QVariantList libraryItems(const QStringList &ids) const
    {
        QVariantList items;
        for (const QString &id : ids)
            items.append(QVariant::fromValue(makeItem(id)));
        return items;
    }
    // Forgets the unsent new post, so that a test starts with an empty composer.
    Q_INVOKABLE void clearUnsentPost() { finish(m_world.state->repository()->clearComposerDraft(QStringLiteral("new"))).result(); }
    Q_INVOKABLE int outboxCount() { return int(m_world.outbox().size()); }
    // A small file of that name in the test's folder, as a file URL.
    Q_INVOKABLE QUrl writeFile(const QString &name) const
    {
        QFile file(m_world.dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(512, 'x')) != 512)
            qWarning("Could not write the test file");
        return QUrl::fromLocalFile(file.fileName());
    }

private:
    World &m_world;
};

// The program's state on a cache with two clients (Bloom with its accounts, Cedar without), no
// server, Bloom selected; motion reduced so that the sheets settle at once.
class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qputenv("CORVANEL_REDUCED_MOTION", "1");
        m_world = std::make_unique<World>();
        m_world->seed();
        m_world->selectClient(QStringLiteral("c1"));
        m_fixture = std::make_unique<Fixture>(*m_world);
        setUpDesignSystem(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), m_fixture.get());
    }
    // The cache's worker must end while the application still runs.
    void cleanupTestCase()
    {
        m_fixture.reset();
        m_world.reset();
    }

private:
    std::unique_ptr<World> m_world;
    std::unique_ptr<Fixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(composer_views, Setup)

#include "tst_composer_views.moc"
