// A small indexed-colour canvas for the sample art: filled and shaded shapes, thick lines and outlines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SampleCanvas
{
public:
    SampleCanvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint8_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return 0;
        }
        return pixels_[size_t(y) * size_t(width_) + size_t(x)];
    }
    void Put(int x, int y, uint8_t index)
    {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) {
            pixels_[size_t(y) * size_t(width_) + size_t(x)] = index;
            if (index != 0) {
                Touch(x, y);
            }
        }
    }
    // Row y (inside the canvas) for painters that write a row's pixels themselves, then tell the box of the
    // coloured ones with Touched: a byte store may alias the box, so a painter that grows it pixel by pixel
    // waits on it at every pixel.
    uint8_t* Row(int y) { return pixels_.data() + size_t(y) * size_t(width_); }
    // Grows the box by coloured pixels from x0 to x1 (x0 <= x1) of row y.
    void Touched(int x0, int x1, int y)
    {
        Touch(x0, y);
        Touch(x1, y);
    }
    // Every pixel clear again (only the drawn part is touched), so that one canvas serves many drawings.
    void Clear();

    // Inclusive corners.
    void Rect(int x0, int y0, int x1, int y1, uint8_t index);
    void Ellipse(int cx, int cy, int rx, int ry, uint8_t index);
    // An ellipse lit from its upper left: ramp colours first (darkest) to first + shades - 1 (lightest).
    void ShadedEllipse(int cx, int cy, int rx, int ry, uint8_t first, int shades);
    // The same testing every pixel of the box: the reference ShadedEllipse's row spans are held to.
    void ShadedEllipseReference(int cx, int cy, int rx, int ry, uint8_t first, int shades);
    // A vertical gradient inside the rectangle, darkest at the bottom.
    void ShadedRect(int x0, int y0, int x1, int y1, uint8_t first, int shades);
    // A line of the given half thickness, round at both ends.
    void Line(int x0, int y0, int x1, int y1, int radius, uint8_t index);
    // Every clear pixel that touches a coloured one (other than the outline colour itself) takes the outline.
    void Outline(uint8_t index);
    // The same outline decided pixel by pixel over the whole pass: the reference Outline is held to.
    void OutlineReference(uint8_t index);
    // Copies every coloured pixel of the other canvas, its top left at (x, y).
    void Stamp(const SampleCanvas& other, int x, int y);

    // Smallest box of coloured pixels; false when the canvas is clear.
    bool Bounds(int* left, int* top, int* right, int* bottom) const;
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

private:
    // Grows the box that holds every coloured pixel by the pixel (x, y).
    void Touch(int x, int y)
    {
        left_ = x < left_ ? x : left_;
        right_ = x > right_ ? x : right_;
        top_ = y < top_ ? y : top_;
        bottom_ = y > bottom_ ? y : bottom_;
    }

    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
    // A box (inclusive) around every coloured pixel, so that whole-canvas passes visit only the drawn part; empty
    // when right_ < left_.
    int left_, top_, right_ = -1, bottom_ = -1;
};
