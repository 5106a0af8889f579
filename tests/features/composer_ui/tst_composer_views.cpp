#include "core/theme/design_setup.h"

#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) { corvanel::setUpDesignSystem(*engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(composer_views, Setup)

#include "tst_composer_views.moc"
