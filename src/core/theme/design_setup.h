#pragma once

class QQmlEngine;

namespace corvanel {

// Registers the application's fonts (Schibsted Grotesk, IBM Plex Mono and the icon font) with the
// font database. Call once after the application object exists, before any text is laid out.
void registerDesignFonts();

// Everything a QML engine needs before it loads a view of ours: the fonts, our style of the
// toolkit's controls, and where our QML modules are found. Call before engine.load().
void setUpDesignSystem(QQmlEngine &engine);

} // namespace corvanel
