#pragma once

#include <map>
#include <memory>
#include <string>

namespace tarvelo {

// An image loaded by the toolkit; the core only needs its size.
class Image {
  public:
    virtual ~Image() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

// Clickable area of a lane in whole canvas pixels; all four edges belong to it.
struct LaneRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const LaneRect&, const LaneRect&) = default;
};

// The lanes' clickable areas as the last full repaint drew them, by lane index.
using LaneRegions = std::map<int, LaneRect>;

enum class TextAnchor {
    west,   // the point is the middle of the text's left edge
    center, // the point is the text's centre
};

// The drawing surface the views paint on. Items are painted in call order; coordinates are
// real numbers in canvas pixels. An empty colour string means "none" (no fill, no outline).
// Text is always "Segoe UI" 9 pt (or the platform's sans-serif of that size).
class Canvas {
  public:
    virtual ~Canvas() = default;

    // Current size in whole pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // Deletes every item.
    virtual void clear() = 0;
    virtual void line(double x0, double y0, double x1, double y1, const std::string& color,
                      double width) = 0;
    virtual void rect(double x0, double y0, double x1, double y1, const std::string& fill,
                      const std::string& outline, double outline_width) = 0;
    // The oval inscribed in the box (x0, y0)-(x1, y1).
    virtual void oval(double x0, double y0, double x1, double y1, const std::string& fill,
                      const std::string& outline, double outline_width) = 0;
    virtual void text(double x, double y, const std::string& text, const std::string& color,
                      TextAnchor anchor) = 0;
    // The image centred on the point, at its own pixel size.
    virtual void image(double x, double y, const std::shared_ptr<const Image>& image) = 0;
};

} // namespace tarvelo
