// pngdecode FILE [--dump OUT.pam]: decodes a PNG file with the program's decoder and prints what it
// found, or the error code of the step that failed (exit status 1). --dump writes the bitmap as a
// PAM file, so that the pixels can be compared with those of another decoder.
#include <cstdio>
#include <cstring>
#include <string>

#include "imaging/Pam.h"
#include "imaging/Png.h"

using namespace imaging;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: pngdecode FILE [--dump OUT.pam]\n");
    return 2;
}

int Failed(const char* step, const cPngDecoder& png) {
    std::printf("error 0x%04x in %s\n", static_cast<unsigned>(png.m_errorCode), step);
    return 1;
}

bool WriteFile(const char* path, const std::string& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    const char* input = nullptr;
    const char* dump = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0) {
            if (++i == argc || dump) return Usage();
            dump = argv[i];
        } else if (input == nullptr) {
            input = argv[i];
        } else {
            return Usage();
        }
    }
    if (input == nullptr) return Usage();

    cPngDecoder png;
    PNG_Init(png);
    if (!PNG_LoadFile(png, input)) return Failed("PNG_LoadFile", png);
    if (!PNG_Decode(png)) return Failed("PNG_Decode", png);
    const BitmapPtr bitmap = PNG_CreateBitmap(png);
    if (!bitmap) return Failed("PNG_CreateBitmap", png);
    const bool grey = png.m_colourType == 0 || png.m_colourType == 4;
    std::printf(
        "width %u height %u colour type %u bit depth %u interlace %u bitmap %u bits per pixel, %zu "
        "palette entries\n",
        png.m_width, png.m_height, png.m_colourType, png.m_bitDepth, png.m_interlace, bitmap->m_bitsPerPixel,
        bitmap->m_palette.size());
    PNG_Free(png);

    if (dump) {
        const std::string pam = EncodePam(*bitmap, grey);
        if (pam.empty() || !WriteFile(dump, pam)) {
            std::fprintf(stderr, "pngdecode: cannot write %s\n", dump);
            return 1;
        }
    }
    return 0;
}
