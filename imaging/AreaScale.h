// Shrinking a picture by area averaging, row by row as a decoder hands the rows out: each
// destination pixel is the mean of the source area it covers, edge pixels by their share. Only
// the destination and two accumulating rows are held, so a large picture is never copied whole.
#pragma once

#include <cstdint>
#include <vector>

namespace imaging {

class cAreaShrinker {
public:
    // Source and destination sizes in pixels, 8-bit samples of `channels` per pixel. The
    // destination must be no larger than the source on either axis; Valid() says whether the
    // sizes were taken.
    cAreaShrinker(uint32_t width, uint32_t height, uint32_t destWidth, uint32_t destHeight,
                  unsigned channels);
    bool Valid() const { return m_valid; }

    // The next source row from the top: width * channels bytes. Rows past the last are ignored.
    void AddRow(const uint8_t* row);
    // The destination, top-down, destWidth * channels bytes per row, complete once every source
    // row was added.
    const std::vector<uint8_t>& Result() const { return m_result; }
    std::vector<uint8_t>& Result() { return m_result; }

private:
    struct cSpan {
        uint32_t first = 0;          // first source pixel of the destination pixel
        uint32_t count = 0;          // source pixels it covers, partly or whole
        uint32_t weightsOffset = 0;  // into m_weights
    };
    void EmitRow();

    bool m_valid = false;
    uint32_t m_width = 0, m_height = 0, m_destWidth = 0, m_destHeight = 0;
    unsigned m_channels = 0;
    uint32_t m_row = 0;      // source rows taken
    uint32_t m_destRow = 0;  // destination rows written
    std::vector<cSpan> m_spans;
    std::vector<float> m_weights;  // per span, the share of each source pixel, summing to 1
    std::vector<float> m_line;     // the current source row scaled across
    std::vector<float> m_current, m_next;
    std::vector<uint8_t> m_result;
};

}  // namespace imaging
