// Indexed-colour drawing for the sample art; integer arithmetic only, so every build draws the same pixels.
#include "tools/mksample/SampleArtCanvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

SampleCanvas::SampleCanvas(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(size_t(width_) * size_t(height_), 0),
      left_(width_), top_(height_)
{
}

void SampleCanvas::Clear()
{
    for (int y = top_; y <= bottom_; ++y) {
        std::fill_n(pixels_.begin() + std::ptrdiff_t(size_t(y) * size_t(width_) + size_t(left_)), right_ - left_ + 1,
                    uint8_t(0));
    }
    left_ = width_;
    top_ = height_;
    right_ = -1;
    bottom_ = -1;
}

void SampleCanvas::Rect(int x0, int y0, int x1, int y1, uint8_t index)
{
    const int from = std::max(x0, 0), to = std::min(x1, width_ - 1);
    if (from > to) {
        return;
    }
    for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y) {
        std::memset(Row(y) + from, index, size_t(to - from + 1));
        if (index != 0) {
            Touched(from, to, y);
        }
    }
}

namespace {

// A shaded ellipse's pixels: the light sits a third of the way to the upper left, and a pixel's shade goes by its
// squared distance from it.
struct EllipseShading
{
    EllipseShading(int cx, int cy, int rx, int ry, uint8_t firstIndex, int shadeCount)
        : rx2(int64_t(rx) * rx), ry2(int64_t(ry) * ry), hx(cx - rx / 3), hy(cy - ry / 3),
          far((int64_t(rx) * 4 / 3) * (int64_t(rx) * 4 / 3) * ry2 + (int64_t(ry) * 4 / 3) * (int64_t(ry) * 4 / 3) * rx2 +
              1),
          first(firstIndex), shades(shadeCount)
    {
    }
    // Writes pixel x of row y and grows the row's drawn box lo..hi.
    void Put(uint8_t* row, int x, int y, int& lo, int& hi) const
    {
        const int64_t lx = x - hx, ly = y - hy;
        const int64_t d = lx * lx * ry2 + ly * ly * rx2;
        const int step = shades == 1 ? 0 : int(std::min<int64_t>(shades - 1, d * shades / far));
        const uint8_t index = uint8_t(first + shades - 1 - step);
        row[x] = index;
        if (index != 0) {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    }
    const int64_t rx2, ry2;
    const int hx, hy;
    const int64_t far;
    const uint8_t first;
    const int shades;
};

} // namespace

void SampleCanvas::Ellipse(int cx, int cy, int rx, int ry, uint8_t index)
{
    ShadedEllipse(cx, cy, rx, ry, index, 1);
}

void SampleCanvas::ShadedEllipse(int cx, int cy, int rx, int ry, uint8_t first, int shades)
{
    if (rx <= 0 || ry <= 0 || shades <= 0) {
        return;
    }
    const EllipseShading shading(cx, cy, rx, ry, first, shades);
    const int64_t rx2 = shading.rx2, ry2 = shading.ry2, limit = rx2 * ry2;
    // As Put would, clipped to the canvas, the box grown once a row.
    for (int y = std::max(cy - ry, 0); y <= std::min(cy + ry, height_ - 1); ++y) {
        uint8_t* row = Row(y);
        int lo = width_, hi = -1;
        // The row's pixels inside are those within reach of the centre, |dx| * |dx| * ry2 <= room: reach found from
        // the square root and settled by the exact test.
        const int64_t dy = y - cy, room = limit - dy * dy * rx2;
        int64_t reach = int64_t(std::sqrt(double(room) / double(ry2)));
        while (reach > 0 && reach * reach * ry2 > room) {
            --reach;
        }
        while ((reach + 1) * (reach + 1) * ry2 <= room) {
            ++reach;
        }
        const int from = int(std::max<int64_t>(std::max(cx - rx, 0), cx - reach));
        const int to = int(std::min<int64_t>(std::min(cx + rx, width_ - 1), cx + reach));
        for (int x = from; x <= to; ++x) {
            shading.Put(row, x, y, lo, hi);
        }
        if (lo <= hi) {
            Touched(lo, hi, y);
        }
    }
}

void SampleCanvas::ShadedEllipseReference(int cx, int cy, int rx, int ry, uint8_t first, int shades)
{
    if (rx <= 0 || ry <= 0 || shades <= 0) {
        return;
    }
    const EllipseShading shading(cx, cy, rx, ry, first, shades);
    const int64_t rx2 = shading.rx2, ry2 = shading.ry2, limit = rx2 * ry2;
    // As Put would, clipped to the canvas, the box grown once a row.
    for (int y = std::max(cy - ry, 0); y <= std::min(cy + ry, height_ - 1); ++y) {
        uint8_t* row = Row(y);
        int lo = width_, hi = -1;
        for (int x = std::max(cx - rx, 0); x <= std::min(cx + rx, width_ - 1); ++x) {
            const int64_t dx = x - cx, dy = y - cy;
            if (dx * dx * ry2 + dy * dy * rx2 > limit) {
                continue;
            }
            shading.Put(row, x, y, lo, hi);
        }
        if (lo <= hi) {
            Touched(lo, hi, y);
        }
    }
}

void SampleCanvas::ShadedRect(int x0, int y0, int x1, int y1, uint8_t first, int shades)
{
    const int rows = std::max(y1 - y0 + 1, 1);
    for (int y = y0; y <= y1; ++y) {
        const int step = std::min(shades - 1, (y - y0) * shades / rows);
        Rect(x0, y, x1, y, uint8_t(first + shades - 1 - step));
    }
}

void SampleCanvas::Line(int x0, int y0, int x1, int y1, int radius, uint8_t index)
{
    const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int i = 0; i <= steps; ++i) {
        const int x = x0 + (x1 - x0) * i / steps;
        const int y = y0 + (y1 - y0) * i / steps;
        if (radius <= 0) {
            Put(x, y, index);
        } else {
            Ellipse(x, y, radius, radius, index);
        }
    }
}

void SampleCanvas::OutlineReference(uint8_t index)
{
    if (right_ < left_ || index == 0) {
        // A clear canvas has nothing to outline; a clear outline colour changes no pixel.
        return;
    }
    // Only pixels next to the coloured box can take the outline; they are decided on the pixels before the pass.
    const int x0 = std::max(left_ - 1, 0), x1 = std::min(right_ + 1, width_ - 1);
    const int y0 = std::max(top_ - 1, 0), y1 = std::min(bottom_ + 1, height_ - 1);
    std::vector<uint32_t> marked;
    const size_t w = size_t(width_);
    auto lit = [&](uint8_t v) { return v != 0 && v != index; };
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* row = pixels_.data() + size_t(y) * w;
        for (int x = x0; x <= x1; ++x) {
            if (row[x] != 0) {
                continue;
            }
            if ((x > 0 && lit(row[x - 1])) || (x + 1 < width_ && lit(row[x + 1])) || (y > 0 && lit(row[x - int(w)])) ||
                (y + 1 < height_ && lit(row[x + int(w)]))) {
                marked.push_back(uint32_t(size_t(y) * w + size_t(x)));
            }
        }
    }
    for (uint32_t at : marked) {
        pixels_[at] = index;
        Touch(int(at % w), int(at / w));
    }
}

void SampleCanvas::Outline(uint8_t index)
{
    if (right_ < left_ || index == 0) {
        return;
    }
    // As OutlineReference, a row at a time: a row's outline is decided on its own pixels and its neighbours', then
    // written. The pixels it turns from clear to the outline colour were not coloured before and are not now, so
    // the rows after it decide as they would on the pixels before the pass.
    const int x0 = std::max(left_ - 1, 0), x1 = std::min(right_ + 1, width_ - 1);
    const int y0 = std::max(top_ - 1, 0), y1 = std::min(bottom_ + 1, height_ - 1);
    const size_t w = size_t(width_);
    thread_local std::vector<uint8_t> marks, clear;
    marks.assign(size_t(x1 - x0 + 1), 0);
    clear.assign(w, 0); // the row beyond the top or the bottom edge
    const auto lit = [index](uint8_t v) { return uint8_t(uint8_t(v != 0) & uint8_t(v != index)); };
    // Columns with both neighbours on the canvas, tested without checking the edges.
    const int inner0 = std::max(x0, 1), inner1 = std::min(x1, width_ - 2);
    for (int y = y0; y <= y1; ++y) {
        uint8_t* row = pixels_.data() + size_t(y) * w;
        const uint8_t* above = y > 0 ? row - w : clear.data();
        const uint8_t* below = y + 1 < height_ ? row + w : clear.data();
        const auto mark = [&](int x) {
            uint8_t near = (x > 0 ? lit(row[x - 1]) : 0) | (x + 1 < width_ ? lit(row[x + 1]) : 0);
            near |= lit(above[x]) | lit(below[x]);
            marks[size_t(x - x0)] = uint8_t(row[x] == 0) & near;
        };
        for (int x = x0; x < inner0 && x <= x1; ++x) {
            mark(x);
        }
        uint8_t* m = marks.data() - x0;
        int at = inner0;
#ifdef __SSE2__
        // Sixteen columns at a time, the marks as 0 or 1 bytes.
        const __m128i zero = _mm_setzero_si128(), outline = _mm_set1_epi8(char(index)), ones = _mm_set1_epi8(1);
        const auto litLanes = [&](const uint8_t* p) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            return _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, outline)); // all ones where not lit
        };
        for (; at + 15 <= inner1; at += 16) {
            const __m128i dark = _mm_and_si128(_mm_and_si128(litLanes(row + at - 1), litLanes(row + at + 1)),
                                               _mm_and_si128(litLanes(above + at), litLanes(below + at)));
            const __m128i here = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(m + at), _mm_and_si128(_mm_andnot_si128(dark, here), ones));
        }
#endif
        for (; at <= inner1; ++at) {
            const uint8_t near = lit(row[at - 1]) | lit(row[at + 1]) | lit(above[at]) | lit(below[at]);
            m[at] = uint8_t(row[at] == 0) & near;
        }
        for (int x = std::max(inner1 + 1, inner0); x <= x1; ++x) {
            mark(x);
        }
        int first = -1, last = -1;
        at = x0;
#ifdef __SSE2__
        for (; at + 15 <= x1; at += 16) {
            const __m128i set = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + at)), ones);
            const int bits = _mm_movemask_epi8(set);
            if (bits == 0) {
                continue;
            }
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + at),
                             _mm_or_si128(_mm_andnot_si128(set, v), _mm_and_si128(set, outline)));
            first = first < 0 ? at + std::countr_zero(unsigned(bits)) : first;
            last = at + 31 - std::countl_zero(unsigned(bits));
        }
#endif
        for (; at <= x1; ++at) {
            if (m[at]) {
                row[at] = index;
                first = first < 0 ? at : first;
                last = at;
            }
        }
        if (first >= 0) {
            Touch(first, y);
            Touch(last, y);
        }
    }
}

void SampleCanvas::Stamp(const SampleCanvas& other, int x, int y)
{
    // The other's drawn box, clipped to this canvas.
    const int sx0 = std::max(other.left_, -x), sx1 = std::min(other.right_, width_ - 1 - x);
    const int sy0 = std::max(other.top_, -y), sy1 = std::min(other.bottom_, height_ - 1 - y);
    for (int sy = sy0; sy <= sy1; ++sy) {
        const uint8_t* row = other.pixels_.data() + size_t(sy) * size_t(other.width_);
        uint8_t* to = pixels_.data() + size_t(sy + y) * size_t(width_);
        int first = -1, last = -1;
        for (int sx = sx0; sx <= sx1; ++sx) {
            if (row[sx] != 0) {
                to[x + sx] = row[sx];
                first = first < 0 ? sx : first;
                last = sx;
            }
        }
        if (first >= 0) {
            Touch(x + first, y + sy);
            Touch(x + last, y + sy);
        }
    }
}

bool SampleCanvas::Bounds(int* left, int* top, int* right, int* bottom) const
{
    *left = width_;
    *top = height_;
    *right = -1;
    *bottom = -1;
    // Each row of the drawn box: its first and last coloured pixel.
    for (int y = top_; y <= bottom_; ++y) {
        const uint8_t* row = pixels_.data() + size_t(y) * size_t(width_);
        const uint8_t* end = row + right_ + 1;
        const uint8_t* first = std::find_if(row + left_, end, [](uint8_t v) { return v != 0; });
        if (first == end) {
            continue;
        }
        int last = right_;
        while (row[last] == 0) {
            --last;
        }
        *left = std::min(*left, int(first - row));
        *right = std::max(*right, last);
        *top = std::min(*top, y);
        *bottom = std::max(*bottom, y);
    }
    return *right >= 0;
}
