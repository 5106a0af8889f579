// Time of X's weighted length for a caption of 2,200 characters mixing Latin text, links, emoji and
// CJK: the composer counts on every keystroke, so this is the cost the user feels while typing.

#include "core/text_count.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

QString mixedCaption()
{
    const QString pieces[] = {
        u"Spring menu is live! Come by the shop on Main Street this weekend. "_s,
        u"Book a table at https://example.com/reservations?src=social "_s,
        u"\U0001F33F\U0001F35C\U0001F44D\U0001F3FD "_s,
        u"\u6625\u306e\u65b0\u30e1\u30cb\u30e5\u30fc\u3092\u304a\u697d\u3057\u307f\u304f\u3060\u3055\u3044\u3002 "_s,
        u"Details: acme.co/spring \u2014 or write to hello@acme.io \u2026 "_s,
        u"Caf\u00e9 cr\u00e8me br\u00fbl\u00e9e, na\u00efve fa\u00e7ade. #spring #food "_s,
    };
    QString text;
    for (int i = 0; countFor(u"instagram", text) < defaultCharacterLimit; ++i)
        text += pieces[i % std::size(pieces)];
    // Trim to exactly 2,200 code points without splitting a surrogate pair.
    while (countFor(u"instagram", text) > defaultCharacterLimit)
        text.chop(text.back().isLowSurrogate() ? 2 : 1);
    return text;
}

} // namespace

int main()
{
    const QString text = mixedCaption();
    std::printf("text: %d code points, %lld UTF-16 units, X weighted length %d\n",
                countFor(u"instagram", text), static_cast<long long>(text.size()), xWeightedLength(text));

    constexpr int runs = 7;
    constexpr int callsPerRun = 20000;
    std::vector<double> nsPerCall;
    volatile int sink = 0;
    for (int i = 0; i < 1000; ++i)
        sink = sink + xWeightedLength(text);
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < callsPerRun; ++i)
            sink = sink + xWeightedLength(text);
        nsPerCall.push_back(double(timer.nsecsElapsed()) / callsPerRun);
    }
    std::sort(nsPerCall.begin(), nsPerCall.end());
    std::printf("xWeightedLength: median %.0f ns per call (min %.0f, max %.0f; %d runs of %d calls)\n",
                nsPerCall[runs / 2], nsPerCall.front(), nsPerCall.back(), runs, callsPerRun);
    return 0;
}
