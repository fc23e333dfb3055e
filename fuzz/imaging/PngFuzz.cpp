// The PNG decoder on arbitrary bytes: load from memory, decode, make the bitmap, and scale it as
// the backup page does.
#include <cstddef>
#include <cstdint>

#include "imaging/Picture.h"
#include "imaging/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imaging::cPngDecoder png;
    imaging::PNG_Init(png);
    if (imaging::PNG_LoadMemory(png, data, size) && imaging::PNG_Decode(png)) {
        imaging::BitmapPtr bitmap = imaging::PNG_CreateBitmap(png);
        if (bitmap && bitmap->m_width <= 1024 && bitmap->m_height <= 1024)
            imaging::ScaleBitmap(*bitmap, 68, 38);
    }
    imaging::PNG_Free(png);
    return 0;
}
