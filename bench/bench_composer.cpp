// Typing into a caption of 2,000 characters in the composer: the time from one keystroke (the caption
// set) to the counters and the footer read again, as the sheet does after every keystroke. Four
// accounts on two platforms are selected; the keystrokes alternate between typing a character and
// deleting it, so the caption stays at 2,000 and 2,001 characters.

#include "features/composer/composer.h"

#include "../tests/features/composer/composer_world.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

QString caption2000()
{
    const QString pieces[] = {
        u"Spring menu is live! Come by the shop on Main Street this weekend. "_s,
        u"Book a table at https://example.com/reservations?src=social "_s,
        u"\U0001F33F\U0001F35C\U0001F44D\U0001F3FD "_s,
        u"Details: acme.co/spring \u2014 or write to hello@acme.io \u2026 "_s,
        u"Caf\u00e9 cr\u00e8me br\u00fbl\u00e9e, na\u00efve fa\u00e7ade. #spring #food "_s,
    };
    QString text;
    for (int i = 0; text.size() < 2000; ++i)
        text += pieces[i % std::size(pieces)];
    text.truncate(2000);
    if (text.back().isHighSurrogate())
        text.back() = u'x';
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    test::World world;
    world.seed();
    world.selectClient(u"c1"_s);
    auto composer = world.open();
    std::printf("selected accounts: %lld\n", static_cast<long long>(composer->draft().accounts.size()));

    const QString base = caption2000();
    composer->setCaption(base);
    volatile qsizetype sink = 0;
    const auto keystroke = [&](int i) {
        composer->setCaption(i % 2 == 0 ? base + QChar(u'a' + i % 26) : base);
        // What the sheet reads after the keystroke.
        for (const QVariantMap &counter : composer->counters()->rows())
            sink = sink + counter.value(u"text"_s).toString().size();
        sink = sink + composer->footerFirstLine().size() + composer->footerSecondLine().size()
               + composer->buttonLabel().size() + int(composer->footerFirstIsIssue());
    };

    for (int i = 0; i < 500; ++i)
        keystroke(i);
    constexpr int keystrokes = 5000;
    std::vector<double> us;
    us.reserve(keystrokes);
    for (int i = 0; i < keystrokes; ++i) {
        QElapsedTimer timer;
        timer.start();
        keystroke(i);
        us.push_back(double(timer.nsecsElapsed()) / 1000.0);
        // Let the debounce timers be restarted as they would be between real keystrokes.
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    std::sort(us.begin(), us.end());
    std::printf("caption of %lld characters; keystroke to counters and footer: median %.1f us, "
                "90th percentile %.1f us, max %.1f us (%d keystrokes)\n",
                static_cast<long long>(base.size()), us[us.size() / 2], us[us.size() * 9 / 10], us.back(),
                keystrokes);
    composer->close();
    return 0;
}
