#include "core/motion.h"
#include "core/theme/design_setup.h"

#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

// Runs the QML behaviour tests in qml/ with the design system set up as the program sets it up.
class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) { corvanel::setUpDesignSystem(*engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(design_qml, Setup)

#include "tst_design_qml.moc"
