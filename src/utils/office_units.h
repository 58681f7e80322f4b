#pragma once
// Office Open XML lengths shared by the Word and the slide writers: a pixel
// is 1/96 inch and an inch 914,400 EMU.
#include <QtCore/QtGlobal>

#include <cmath>

namespace office_units {

constexpr double kEmuPerPx = 9525.0;

// Rounded to the nearest EMU, halves away from zero.
inline qint64 pxToEmu(double px) { return qint64(std::llround(px * kEmuPerPx)); }

}  // namespace office_units
