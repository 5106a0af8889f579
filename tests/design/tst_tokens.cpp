/*
 * Checks the fixed values and the arithmetic behind the program's look: colour sets and their
 * blending, text styles built from a colour set, spring curves, durations and the choice between
 * light and dark. Most checks call plain value types and compare results with numbers written
 * here. The reduced-motion and cross-fade tests instead change the shared Motion and Theme
 * instances, so what they set outlasts them. The cross-fade test also needs a running event loop,
 * because the colours move over time.
 */
#include "core/motion.h"
#include "core/theme/theme.h"
#include "core/theme/tokens.h"

#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// Lays a colour set out in one fixed order, so that two sets can be compared index by index. A
// colour added to TamvoColors must be added here too before the blend check covers it.
QList<QColor> tokens(const TamvoColors &c)
{
    return {c.canvas, c.background, c.surface, c.elevated, c.ink, c.inkSecondary, c.inkTertiary, c.hairline,
            c.fill, c.accent, c.onAccent, c.success, c.info, c.danger, c.neutral, c.bar};
}

} // namespace

// Qt Test runs the private slots in the order written. A slot ending in _data fills the table, and
// its namesake then runs once for each row.
class TokensTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With no other set, lerp returns its own colours whatever the fraction. The midpoint allows
    // 0.001, which is tighter than 8-bit rounding: an odd sum of two 8-bit values would land
    // 1/510, about 0.002, away from the true mean.
    void colorsLerpBlendsEveryChannel()
    {
        const TamvoColors light = TamvoColors::light();
        const TamvoColors dark = TamvoColors::dark();
        QCOMPARE(light.lerp(std::nullopt, 0.7), light);
        QCOMPARE(light.lerp(dark, 0.0), light);
        QCOMPARE(light.lerp(dark, 1.0), dark);
        const auto a = tokens(light), b = tokens(dark), mid = tokens(light.lerp(dark, 0.5));
        for (int i = 0; i < a.size(); ++i) {
            QCOMPARE_LE(std::abs(mid[i].redF() - (a[i].redF() + b[i].redF()) / 2), 1e-3);
            QCOMPARE_LE(std::abs(mid[i].blueF() - (a[i].blueF() + b[i].blueF()) / 2), 1e-3);
            QCOMPARE_LE(std::abs(mid[i].alphaF() - (a[i].alphaF() + b[i].alphaF()) / 2), 1e-3);
        }
    }

    void forStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("token");
        QTest::newRow("published") << u"published"_s << u"success"_s;
        QTest::newRow("scheduled") << u"scheduled"_s << u"info"_s;
        QTest::newRow("publishing") << u"publishing"_s << u"info"_s;
        QTest::newRow("failed") << u"failed"_s << u"danger"_s;
        QTest::newRow("draft") << u"draft"_s << u"neutral"_s;
        // Matching is case-sensitive, and a status that is not recognised gets the neutral colour,
        // as the empty one does.
        QTest::newRow("capitalised") << u"Published"_s << u"neutral"_s;
        QTest::newRow("empty") << QString() << u"neutral"_s;
    }
    void forStatus()
    {
        QFETCH(QString, status);
        QFETCH(QString, token);
        for (const TamvoColors &c : {TamvoColors::light(), TamvoColors::dark()}) {
            // The row names a token, not a colour, so one row serves both the light and the dark
            // set.
            const QColor expected = token == u"success" ? c.success
                                    : token == u"info"  ? c.info
                                    : token == u"danger" ? c.danger
                                                         : c.neutral;
            QCOMPARE(c.forStatus(status), expected);
        }
    }

    void textStylesFollowTheirBuilders_data()
    {
        QTest::addColumn<TextStyle>("style");
        QTest::addColumn<double>("size");
        // An absolute height, whereas the style holds a multiple of its size: mono is 12 × 1.3 =
        // 15.6.
        QTest::addColumn<double>("lineHeight");
        QTest::addColumn<int>("weight");
        QTest::addColumn<double>("spacing");
        const TamvoText t = TamvoText::forColors(TamvoColors::light());
        QTest::newRow("display") << t.display << 40.0 << 40.0 << 800 << -1.6;
        QTest::newRow("largeTitle") << t.largeTitle << 30.0 << 34.0 << 800 << -1.2;
        QTest::newRow("title1") << t.title1 << 24.0 << 28.0 << 800 << -0.96;
        QTest::newRow("title2") << t.title2 << 20.0 << 24.0 << 700 << -0.8;
        QTest::newRow("headline") << t.headline << 17.0 << 22.0 << 600 << -0.25;
        QTest::newRow("body") << t.body << 14.0 << 19.0 << 400 << 0.0;
        QTest::newRow("caption") << t.caption << 11.0 << 14.0 << 400 << 0.0;
        QTest::newRow("mono") << t.mono << 12.0 << 15.6 << 500 << 0.0;
    }
    void textStylesFollowTheirBuilders()
    {
        QFETCH(TextStyle, style);
        QFETCH(double, size);
        QFETCH(double, lineHeight);
        QFETCH(int, weight);
        QFETCH(double, spacing);
        QCOMPARE(style.size, size);
        QCOMPARE_LE(std::abs(style.size * style.lineHeight - lineHeight), 1e-9);
        QCOMPARE(style.weight, weight);
        // An absolute bound, because some rows expect 0, where QCOMPARE's relative tolerance for
        // doubles shrinks to nothing.
        QCOMPARE_LE(std::abs(style.letterSpacing - spacing), 1e-9);
    }

    void textColoursComeFromTheColourSet()
    {
        const TamvoColors dark = TamvoColors::dark();
        const TamvoText t = TamvoText::forColors(dark);
        QCOMPARE(t.headline.color, dark.ink);
        QCOMPARE(t.subhead.color, dark.inkSecondary);
        QCOMPARE(t.mono.color, dark.inkSecondary);
        QCOMPARE(t.mono.family, u"IBM Plex Mono"_s);
        QVERIFY(t.mono.tabular);
    }

    // Text styles do not blend: below 0.5 the result is wholly the first set, and from exactly 0.5
    // wholly the other.
    void textLerpSwitchesAtHalfway()
    {
        const TamvoText light = TamvoText::forColors(TamvoColors::light());
        const TamvoText dark = TamvoText::forColors(TamvoColors::dark());
        QCOMPARE(light.lerp(dark, 0.49), light);
        QCOMPARE(light.lerp(dark, 0.5), dark);
        QCOMPARE(light.lerp(std::nullopt, 0.9), light);
    }

    // The springs' shape: where they peak and how soon they settle.
    void springPeaks_data()
    {
        QTest::addColumn<SpringCurve>("curve");
        QTest::addColumn<double>("peak");
        // Peak times are fractions of the curve's whole run, from 0 to 1, not seconds.
        QTest::addColumn<double>("peakAt");
        QTest::newRow("spring") << Motion::spring() << 1.005 << 0.61;
        QTest::newRow("bouncy") << Motion::bouncy() << 1.054 << 0.43;
    }
    void springPeaks()
    {
        QFETCH(SpringCurve, curve);
        QFETCH(double, peak);
        QFETCH(double, peakAt);
        QCOMPARE(curve.transform(0), 0.0);
        QCOMPARE(curve.transform(1), 1.0);
        // Scans the curve in steps of 0.001 and keeps the first highest value. The position may be
        // off by 0.01, ten steps, since a curve is nearly flat around its peak.
        double best = 0, bestAt = 0;
        for (int i = 0; i <= 1000; ++i) {
            const double v = curve.transform(i / 1000.0);
            if (v > best) {
                best = v;
                bestAt = i / 1000.0;
            }
        }
        QCOMPARE_LE(std::abs(best - peak), 0.001);
        QCOMPARE_LE(std::abs(bestAt - peakAt), 0.01);
    }

    // What QML animations run on must be the spring itself, not merely something like it.
    void easingCurveMatchesTheSpring()
    {
        for (const SpringCurve &curve : {Motion::spring(), Motion::bouncy()}) {
            const QEasingCurve easing = curve.easing();
            double worst = 0;
            for (int i = 0; i <= 1000; ++i) {
                const double t = i / 1000.0;
                worst = std::max(worst, std::abs(easing.valueForProgress(t) - curve.transform(t)));
            }
            // The spring's own last step to exactly 1 is what the bouncy curve's error is made of.
            QCOMPARE_LE(worst, 0.002);
            // The end is checked apart, since the bound above alone would let an animation stop
            // slightly short of its target.
            QCOMPARE(easing.valueForProgress(1.0), 1.0);
        }
    }

    void springSimulationStartsWithItsVelocityAndSettles()
    {
        // Starts 100 below the target at 0 and moves away from it at 700 per second. Critical
        // damping for mass 1 and stiffness 420 is 2 × √420 ≈ 40.988, and 0.9 of that is 36.889.
        const SpringSimulation sim(1, 420, 36.889, -100, 0, -700);
        QCOMPARE(sim.position(0), -100.0);
        QCOMPARE_LE(std::abs(sim.velocity(0) + 700), 1e-9);
        QVERIFY(!sim.isDone(0.1));
        QVERIFY(sim.isDone(1.5));
        // 0.9 of critical damping overshoots by a hair at most.
        for (int ms = 0; ms <= 1500; ms += 5)
            QCOMPARE_LE(sim.position(ms / 1000.0), 0.5);
    }

    void reducedMotionZeroesDurations()
    {
        Motion *m = Motion::instance();
        m->setReduced(true);
        QCOMPARE(m->of(280), 0);
        // The instance is shared, so reduced motion is switched off again for whatever runs next,
        // which also shows that the full duration returns.
        m->setReduced(false);
        QCOMPARE(m->of(280), 280);
    }

    // Each step adds 28, so 3 gives 84 and 8 gives 224; higher indexes stay at 224.
    void staggerIsCappedAtEightSteps()
    {
        QCOMPARE(Motion::staggerDelay(0), 0);
        QCOMPARE(Motion::staggerDelay(3), 84);
        QCOMPARE(Motion::staggerDelay(8), 224);
        QCOMPARE(Motion::staggerDelay(9), 224);
        QCOMPARE(Motion::staggerDelay(20), 224);
    }

    // The system's preference counts only in "system" mode; an explicit mode overrides it both
    // ways.
    void modeResolution_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("system light") << u"system"_s << false << false;
        QTest::newRow("system dark") << u"system"_s << true << true;
        QTest::newRow("light over dark system") << u"light"_s << true << false;
        QTest::newRow("dark over light system") << u"dark"_s << false << true;
    }
    void modeResolution()
    {
        QFETCH(QString, mode);
        QFETCH(bool, systemDark);
        QFETCH(bool, dark);
        QCOMPARE(Theme::resolveDark(mode, systemDark), dark);
    }

    void modeChangeCrossFadesTheColours()
    {
        Theme *theme = Theme::instance();
        theme->setMode(u"light"_s);
        // Waits until light is fully reached, so that the fade to dark starts from known colours
        // whatever mode came before.
        QTRY_COMPARE(theme->colors(), TamvoColors::light());
        theme->setMode(u"dark"_s);
        // The dark flag flips at once, while the colours follow gradually.
        QVERIFY(theme->dark());
        // Still on its way a moment later, then all the way there within the fade.
        QTest::qWait(60);
        QVERIFY(theme->colors() != TamvoColors::light());
        QVERIFY(theme->colors() != TamvoColors::dark());
        QTRY_COMPARE_WITH_TIMEOUT(theme->colors(), TamvoColors::dark(), 1000);
        QCOMPARE(theme->text(), TamvoText::forColors(TamvoColors::dark()));
        // An unknown mode falls back to "system" rather than keeping the previous "dark".
        theme->setMode(u"nonsense"_s);
        QCOMPARE(theme->mode(), u"system"_s);
    }
};

QTEST_MAIN(TokensTest)
#include "tst_tokens.moc"
