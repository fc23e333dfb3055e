// The program's pictures (icons, tray states, bitmaps) by resource id. They are compiled in from
// resources/art/; a picture that is missing there is drawn here instead, so that every control
// still shows something of the right size.
#pragma once

#include <QIcon>
#include <QPixmap>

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

}  // namespace ui
