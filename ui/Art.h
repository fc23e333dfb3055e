// The program's pictures (icons, tray states, bitmaps) by resource id. They are compiled in from
// resources/art/; a picture that is missing there is drawn here instead, so that every control
// still shows something of the right size.
#pragma once

#include "imaging/Bitmap.h"

class QIcon;
class QPixmap;
class QSize;

namespace ui {

// Button and window icons: resources/art/icons/icon-<id>-<size>.png.
QPixmap ArtIcon(unsigned iconId, int size);
// Bitmaps: the banner (176) is resources/art/banner.png, the About picture (178) about.png,
// others resources/art/bitmaps/<id>.png.
QPixmap ArtBitmap(unsigned bitmapId);
// The same, with the size a stand-in takes when the bitmap is missing.
QPixmap ArtBitmap(unsigned bitmapId, QSize fallbackSize);
// Tray states 0 to 13: resources/art/tray/state-NN-16.png and -32.png.
QIcon TrayStateIcon(int state);

// The Movies page's tiles: a picture of the list's image list is the leftmost 70 columns of the
// tile's art (which is 72 wide), and a movie's thumbnail is at most 50 pixels wide.
inline constexpr int kMovieTileWidth = 70, kMovieTileHeight = 38;
inline constexpr int kMovieThumbWidth = 50;
// The tile picture artId (a plain or ticked tile, a sign of the queue) as a 32-bit bitmap of the
// tile's size, with thumbnail, when given, drawn opaque over it at its place. The stand-ins for
// art the program lacks: a dark blue tile with the check box near its left edge, and round signs.
// Null when the memory is not to be had.
imaging::BitmapPtr MovieTileBitmap(unsigned artId, const imaging::cBitmap* thumbnail = nullptr);

}  // namespace ui
