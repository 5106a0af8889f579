/*
 * Runs the QML tests for posts and gives them row and detail views built from a status text. Quick
 * Test calls `Setup` when the engine is ready, before test files load, so the design system and
 * `fixture` are in place for them.
 */
#include "core/theme/design_setup.h"
#include "features/posts/post_detail.h"
#include "features/posts/post_row.h"
#include "post_fixtures.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

// Views of small posts for the QML tests, built by the same rules the program uses.
class Fixture : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE QVariant rowView(const QString &status) const
    {
        const corvanel::Post post = postfixtures::post(status);
        return QVariant::fromValue(corvanel::PostRowView::build(post, nullptr, {}, true, QDateTime::currentDateTimeUtc()));
    }
    Q_INVOKABLE QVariant detailView(const QString &status) const
    {
        const corvanel::Post post = postfixtures::post(status);
        return QVariant::fromValue(corvanel::PostDetailView::build(post, nullptr, {}, QDateTime::currentDateTimeUtc()));
    }
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        corvanel::setUpDesignSystem(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    }

private:
    // Held as a member because a context property does not take ownership; the object must live as
    // long as QML can reach it.
    Fixture m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(posts_qml, Setup)

#include "tst_posts_qml.moc"
