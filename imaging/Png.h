// PNG decoding into bitmaps: the icons of game saves from files, and the program's own pictures.
// A self-contained decoder (chunks, inflate, row filters, interlacing); every colour type and bit
// depth of PNG is read, ancillary chunks are skipped, chunk CRCs and the zlib checksum are not
// compared. Whatever a file holds, nothing is read or written outside a buffer.
//
// Use: PNG_Init, one of the loads, PNG_Decode, PNG_CreateBitmap, PNG_Free (also after a failure).
// Each step that fails leaves its code in m_errorCode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/Bitmap.h"

namespace imaging {

enum ePngError : uint32_t {
    kPngErrorNone = 0,
    kPngErrorFile = 0x1000,           // the file could not be opened, sized or read
    kPngErrorMemory = 0x1001,         // out of memory, or a file too large to hold
    kPngErrorLoaded = 0x1002,         // the decoder already holds a picture
    kPngErrorDamaged = 0x2000,        // not a PNG, or damaged
    kPngErrorUnsupported = 0x2001,    // a format, method or critical chunk not read, or too many pixels
    kPngErrorState = 0x2003,          // a step called out of order
    kPngErrorBitmap = 0x2006,         // the bitmap could not be made
    kPngErrorNoResource = 0x3001,     // no picture of that id
    kPngErrorResourceEmpty = 0x3002,  // the picture of that id is empty
};

enum class ePngSourceKind : uint8_t { kNone, kFileCopy, kBorrowed };
enum class ePngState : uint8_t { kEmpty, kLoaded, kDecoded };

// One picture at a time. Offsets of chunk data are into the source bytes; 0 means "none" (no chunk
// data can start before byte 16).
struct cPngDecoder {
    uint32_t m_errorCode = kPngErrorNone;
    uint32_t m_paletteCount = 0;  // PLTE entries (palette pictures only)
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint8_t m_colourType = 0;
    uint8_t m_bitDepth = 0;
    uint8_t m_interlace = 0;  // 0 none, 1 seven passes

    const uint8_t* m_source = nullptr;  // the whole file
    size_t m_sourceSize = 0;
    ePngSourceKind m_sourceKind = ePngSourceKind::kNone;
    std::unique_ptr<uint8_t[]> m_fileCopy;  // owns m_source for kFileCopy

    size_t m_ihdr = 0;
    size_t m_plte = 0;
    size_t m_idat = 0;         // the first IDAT
    uint64_t m_idatBytes = 0;  // data bytes of the run of IDAT chunks that starts there

    std::unique_ptr<uint8_t[]> m_decoded;  // inflated rows, each behind its filter byte
    size_t m_decodedSize = 0;

    ePngState m_state = ePngState::kEmpty;
};

// Empties the record (releasing whatever it held).
void PNG_Init(cPngDecoder& png);

// Reads the whole file (UTF-8 path) into a copy of the decoder's own and checks the header.
bool PNG_LoadFile(cPngDecoder& png, const char* path);

// Uses the program's PNG picture of that id (imaging/PngResources.h) in place.
bool PNG_LoadResource(cPngDecoder& png, unsigned id);

// Uses the caller's bytes in place; they must stay unchanged until PNG_Free.
bool PNG_LoadMemory(cPngDecoder& png, const uint8_t* data, size_t size);

// Inflates the image data. The stream must hold exactly the picture's rows.
bool PNG_Decode(cPngDecoder& png);

// Undoes the row filters and interlacing into a new top-down bitmap in the format nearest to the
// picture's: grey and palette pictures as 1, 4 or 8 bits with a colour table, RGB as 24 bits,
// RGB with alpha as 32; 16-bit samples keep their high byte, grey alpha is dropped. Null on failure.
BitmapPtr PNG_CreateBitmap(cPngDecoder& png);

// Releases the picture and empties the record. Bitmaps made from it stay valid.
void PNG_Free(cPngDecoder& png);

}  // namespace imaging
