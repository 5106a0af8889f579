#include "core/theme/design_setup.h"

#include "core/theme/tokens.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QResource>
#include <QtQml/qqmlextensionplugin.h>

using namespace Qt::StringLiterals;

Q_IMPORT_QML_PLUGIN(Corvanel_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Corvanel_StylePlugin)

namespace corvanel {

void registerDesignFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QDirIterator it(u":/corvanel/fonts"_s, {u"*.ttf"_s}, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        // The font database and FreeType keep what they are given; raw data in place of a file name
        // spares the two copies of each font that they would read from the file.
        const QResource resource(file);
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
            : resource.uncompressedData();
        if (QFontDatabase::addApplicationFontFromData(data) < 0)
            qWarning("Font not loaded: %s", qUtf8Printable(file));
    }
    // Emoji come from the colour emoji font before any other fallback: the usual sans-serif fallbacks
    // carry some emoji as plain outlines and would otherwise draw those grey among coloured ones.
    for (const QStringView family : {kSansFamily, kMonoFamily})
        QFont::insertSubstitution(family.toString(), u"Noto Color Emoji"_s);
    QFont base(kSansFamily.toString());
    base.setPixelSize(14);
    QGuiApplication::setFont(base);
}

void setUpDesignSystem(QQmlEngine &engine)
{
    registerDesignFonts();
    // Our own style of the toolkit's controls; whatever it does not restyle comes from Basic.
    QQuickStyle::setStyle(u"Corvanel.Style"_s);
    // Our modules are compiled into the program, under the resource root.
    engine.addImportPath(u"qrc:/"_s);
}

} // namespace corvanel
