// Captions carry emoji. The program's own fonts have none, so they come from a fallback: without a
// colour emoji font installed they show as empty boxes, and where a plain fallback font (DejaVu Sans)
// has some of them, as grey outlines unless the colour font is asked first.
#include "core/theme/design_setup.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

class EmojiFontTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { corvanel::registerDesignFonts(); }

    void emojiDrawInColour_data()
    {
        QTest::addColumn<QString>("emoji");
        QTest::newRow("grinning face") << u"\U0001F600"_s;
        QTest::newRow("party popper") << u"\U0001F389"_s;
        QTest::newRow("thumbs up") << u"\U0001F44D"_s;
        QTest::newRow("red heart") << u"\u2764\uFE0F"_s;
        QTest::newRow("fire") << u"\U0001F525"_s;
    }

    void emojiDrawInColour()
    {
        QFETCH(QString, emoji);
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font = QGuiApplication::font();
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, emoji);
        painter.end();

        // Black on white gives only greys; colour can only come from the emoji's own glyph.
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
                if (spread > 60)
                    ++coloured;
            }
        }
        QVERIFY2(coloured > 100, qPrintable(u"%1 coloured pixels"_s.arg(coloured)));
    }
};

QTEST_MAIN(EmojiFontTest)
#include "tst_emoji_font.moc"
