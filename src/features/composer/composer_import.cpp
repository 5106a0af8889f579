#include <QtQml/qqmlextensionplugin.h>

// The composer module is compiled into the program; this pulls its plugin in.
Q_IMPORT_QML_PLUGIN(Corvanel_ComposerPlugin)
