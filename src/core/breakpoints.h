#pragma once

namespace corvanel::breakpoints {

// The window widths at which the layouts change, in logical pixels. Every width rule reads these.

// The sidebar instead of the tab bar, centred dialogs, the caption focused when the composer opens.
inline constexpr double wide = 700;
// The post detail pane beside the list; posts open there instead of as a page.
inline constexpr double veryWide = 1100;
// The wider detail pane.
inline constexpr double widerDetail = 1400;

} // namespace corvanel::breakpoints
