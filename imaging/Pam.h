// A bitmap written as a PAM file (netpbm): 8-bit samples, top row first, R, G, B order, so that
// the pixels of a decoded picture can be held against those of another decoder.
#pragma once

#include <string>

#include "imaging/Bitmap.h"

namespace imaging {

// TUPLTYPE RGB_ALPHA for 32-bit bitmaps, RGB for 24-bit ones and for palette bitmaps (expanded
// through their palette), GRAYSCALE for palette bitmaps when `grey`: those made from grey pictures,
// whose palette is a ramp of grey levels. Empty for a bitmap that is not valid.
std::string EncodePam(const cBitmap& bitmap, bool grey);

}  // namespace imaging
