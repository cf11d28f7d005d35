#pragma once

class QFont;

// Whether Tahoma is there: installed, or the metric-compatible face of CTahomaFolder, which the
// first call loads. Windows take their designed sizes with it; a wider substitute gets room.
bool HasStandardFace();
// Where Debian's fonts-wine puts its Tahoma faces.
inline constexpr char CTahomaFolder[] = "/usr/share/wine/fonts";
// AFont as every window and chart shows text: Tahoma 8 pt, the nearest face where it is missing.
QFont StandardFont(const QFont &AFont);
