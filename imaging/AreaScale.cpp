/*
 * Builds the horizontal weights once in the constructor, then folds each source row into running
 * float sums, so rows must arrive in order from the top. AddRow shrinks a row across into m_line,
 * then spreads it by vertical share over m_current and m_next. Once a destination row is fully
 * covered, EmitRow rounds it into m_result and moves the sums along.
 */
#include "imaging/AreaScale.h"

#include <algorithm>
#include <new>

namespace imaging {

// Both axes are measured on a common scale of width * destWidth units: a source pixel is destWidth
// units long, a destination pixel width units, so every overlap is a whole number.
cAreaShrinker::cAreaShrinker(uint32_t width, uint32_t height, uint32_t destWidth, uint32_t destHeight,
                             unsigned channels)
    : m_width(width),
      m_height(height),
      m_destWidth(destWidth),
      m_destHeight(destHeight),
      m_channels(channels) {
    // Shrinking only: a source row is then never taller than a destination row, so AddRow finishes
    // at most one per call. Four channels is the size of its sum array.
    if (width == 0 || height == 0 || destWidth == 0 || destHeight == 0 || destWidth > width ||
        destHeight > height || channels == 0 || channels > 4)
        return;
    try {
        m_spans.resize(destWidth);
        // Neighbouring spans share at most one source pixel, so width + destWidth is enough.
        m_weights.reserve(size_t{width} + destWidth);
        const uint64_t unitsPerDest = width;
        for (uint32_t x = 0; x < destWidth; ++x) {
            const uint64_t begin = uint64_t{x} * width, end = begin + width;
            const uint32_t first = static_cast<uint32_t>(begin / destWidth);
            // The end is exclusive, hence the - 1. For width 5 to 2, pixel 0 covers units [0, 5):
            // source pixels 0 to 2, weighted 2/5, 2/5 and 1/5.
            const uint32_t last = static_cast<uint32_t>((end - 1) / destWidth);
            cSpan& span = m_spans[x];
            span.first = first;
            span.count = last - first + 1;
            span.weightsOffset = static_cast<uint32_t>(m_weights.size());
            for (uint32_t s = first; s <= last; ++s) {
                const uint64_t from = std::max<uint64_t>(begin, uint64_t{s} * destWidth);
                const uint64_t to = std::min<uint64_t>(end, uint64_t{s + 1} * destWidth);
                m_weights.push_back(static_cast<float>(to - from) / static_cast<float>(unitsPerDest));
            }
        }
        m_line.assign(size_t{destWidth} * channels, 0.0f);
        m_current.assign(m_line.size(), 0.0f);
        m_next.assign(m_line.size(), 0.0f);
        m_result.assign(size_t{destWidth} * destHeight * channels, 0);
    } catch (const std::bad_alloc&) {
        // m_result is allocated last, so it is still empty here, and AddRow ignores rows while
        // m_valid is false.
        return;
    }
    m_valid = true;
}

void cAreaShrinker::AddRow(const uint8_t* row) {
    if (!m_valid || m_row >= m_height) return;
    const unsigned c = m_channels;
    for (uint32_t x = 0; x < m_destWidth; ++x) {
        const cSpan& span = m_spans[x];
        const float* w = &m_weights[span.weightsOffset];
        const uint8_t* p = row + size_t{span.first} * c;
        float sum[4] = {0, 0, 0, 0};
        for (uint32_t i = 0; i < span.count; ++i, p += c)
            for (unsigned k = 0; k < c; ++k) sum[k] += w[i] * p[k];
        for (unsigned k = 0; k < c; ++k) m_line[size_t{x} * c + k] = sum[k];
    }
    // Vertically this row covers [row * destHeight, (row + 1) * destHeight) and the current
    // destination row [destRow * height, (destRow + 1) * height): at most this and the next.
    const uint64_t begin = uint64_t{m_row} * m_destHeight, end = begin + m_destHeight;
    const uint64_t destEnd = uint64_t{m_destRow + 1} * m_height;
    const float scale = 1.0f / static_cast<float>(m_height);
    // For height 5 to 2, row 2 covers [4, 6) and destEnd is 5, so 1/5 goes to each destination
    // row.
    const float here = static_cast<float>(std::min(end, destEnd) - begin) * scale;
    const float there = end > destEnd ? static_cast<float>(end - destEnd) * scale : 0.0f;
    for (size_t i = 0; i < m_line.size(); ++i) m_current[i] += m_line[i] * here;
    if (there > 0.0f)
        for (size_t i = 0; i < m_line.size(); ++i) m_next[i] += m_line[i] * there;
    ++m_row;
    // The last source row ends exactly on destEnd, so the final destination row needs no separate
    // flush.
    if (end >= destEnd) EmitRow();
}

void cAreaShrinker::EmitRow() {
    if (m_destRow >= m_destHeight) return;
    uint8_t* out = m_result.data() + size_t{m_destRow} * m_destWidth * m_channels;
    for (size_t i = 0; i < m_current.size(); ++i) {
        const float v = m_current[i] + 0.5f;
        out[i] = v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v);
    }
    // The share already gathered for the next row becomes the current sum; the old buffer is
    // cleared for reuse.
    m_current.swap(m_next);
    std::fill(m_next.begin(), m_next.end(), 0.0f);
    ++m_destRow;
}

}  // namespace imaging
