#pragma once

#include <QString>
#include <QStringView>

namespace corvanel {

// How long a caption is in the eyes of each platform. Platforms are the lower-case platform values of
// accounts ("x", "instagram"); every value other than "x" is counted the Instagram way.
inline constexpr int xCharacterLimit = 280;
inline constexpr int defaultCharacterLimit = 2200;
inline constexpr int xLinkWeight = 23;

// 280 for "x", 2200 for every other platform.
int limitFor(QStringView platform);

// X's weighted length for "x"; otherwise the number of code points (an unpaired surrogate counts once).
int countFor(QStringView platform, const QString &text);

// X's weighted length: every link weighs 23, light code points (most Latin text and common
// punctuation) 1, every other code point (other scripts, emoji) 2.
int xWeightedLength(const QString &text);

// Whether the text holds at least one link by the same rule that xWeightedLength uses.
bool containsLink(const QString &text);

// The characters as a person sees them (grapheme clusters): an emoji with its skin tone, a flag or a
// letter with its combining accent counts once. Inbox replies are limited in these.
int graphemeCount(const QString &text);

} // namespace corvanel
