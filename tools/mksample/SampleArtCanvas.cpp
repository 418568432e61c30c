// Indexed-colour drawing for the sample art; integer arithmetic only, so every build draws the same pixels.
#include "tools/mksample/SampleArtCanvas.h"

#include <algorithm>
#include <cstdlib>

SampleCanvas::SampleCanvas(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(size_t(width_) * size_t(height_), 0)
{
}

uint8_t SampleCanvas::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    return pixels_[size_t(y) * size_t(width_) + size_t(x)];
}

void SampleCanvas::Put(int x, int y, uint8_t index)
{
    if (x >= 0 && y >= 0 && x < width_ && y < height_) {
        pixels_[size_t(y) * size_t(width_) + size_t(x)] = index;
    }
}

void SampleCanvas::Rect(int x0, int y0, int x1, int y1, uint8_t index)
{
    for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y) {
        for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x) {
            Put(x, y, index);
        }
    }
}

void SampleCanvas::Ellipse(int cx, int cy, int rx, int ry, uint8_t index)
{
    ShadedEllipse(cx, cy, rx, ry, index, 1);
}

void SampleCanvas::ShadedEllipse(int cx, int cy, int rx, int ry, uint8_t first, int shades)
{
    if (rx <= 0 || ry <= 0 || shades <= 0) {
        return;
    }
    const int64_t rx2 = int64_t(rx) * rx, ry2 = int64_t(ry) * ry, limit = rx2 * ry2;
    // The light sits a third of the way to the upper left; shade by the squared distance from it.
    const int hx = cx - rx / 3, hy = cy - ry / 3;
    const int64_t far =
        (int64_t(rx) * 4 / 3) * (int64_t(rx) * 4 / 3) * ry2 + (int64_t(ry) * 4 / 3) * (int64_t(ry) * 4 / 3) * rx2 + 1;
    for (int y = cy - ry; y <= cy + ry; ++y) {
        for (int x = cx - rx; x <= cx + rx; ++x) {
            const int64_t dx = x - cx, dy = y - cy;
            if (dx * dx * ry2 + dy * dy * rx2 > limit) {
                continue;
            }
            const int64_t lx = x - hx, ly = y - hy;
            const int64_t d = lx * lx * ry2 + ly * ly * rx2;
            const int step = int(std::min<int64_t>(shades - 1, d * shades / far));
            Put(x, y, uint8_t(first + shades - 1 - step));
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

void SampleCanvas::Outline(uint8_t index)
{
    std::vector<uint8_t> out = pixels_;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (At(x, y) != 0) {
                continue;
            }
            const uint8_t n[4] = {At(x - 1, y), At(x + 1, y), At(x, y - 1), At(x, y + 1)};
            for (uint8_t v : n) {
                if (v != 0 && v != index) {
                    out[size_t(y) * size_t(width_) + size_t(x)] = index;
                    break;
                }
            }
        }
    }
    pixels_ = std::move(out);
}

void SampleCanvas::Stamp(const SampleCanvas& other, int x, int y)
{
    for (int sy = 0; sy < other.height_; ++sy) {
        for (int sx = 0; sx < other.width_; ++sx) {
            const uint8_t v = other.At(sx, sy);
            if (v != 0) {
                Put(x + sx, y + sy, v);
            }
        }
    }
}

bool SampleCanvas::Bounds(int* left, int* top, int* right, int* bottom) const
{
    *left = width_;
    *top = height_;
    *right = -1;
    *bottom = -1;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (At(x, y) != 0) {
                *left = std::min(*left, x);
                *right = std::max(*right, x);
                *top = std::min(*top, y);
                *bottom = std::max(*bottom, y);
            }
        }
    }
    return *right >= 0;
}
