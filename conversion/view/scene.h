#pragma once

// What the archive view draws, as a list of primitives a window paints in
// order with its toolkit: filled boxes, lines, rings and texts, in the
// window's pixels. The core lays them out; a window only measures texts in
// its fonts, paints these and forwards its input.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace flowarc {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Box {
    double left = 0, top = 0, width = 0, height = 0;
    double Right() const { return left + width; }
    double Bottom() const { return top + height; }
    bool Contains(double x, double y) const { return x >= left && x < Right() && y >= top && y < Bottom(); }
    bool operator==(const Box&) const = default;
};

// The fonts' roles; a window picks a font for each (ViewStyle says which).
enum class FontRole : std::uint8_t { Text, Title };

enum class Stroke : std::uint8_t { Solid, Dashed, Dotted };

struct Segment {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Boxes of one colour. Boxes of whole pixels cover exactly those pixels.
struct FillItem {
    Rgb colour;
    std::vector<Box> boxes;
};

// Segments of one pen; both ends are drawn.
struct LineItem {
    Rgb colour;
    double width = 1;
    Stroke stroke = Stroke::Solid;
    std::vector<Segment> segments;
};

// A circle's outline.
struct RingItem {
    Rgb colour;
    double x = 0, y = 0, radius = 0;
};

// One line of text whose line box has its top left corner at (x, top).
struct TextItem {
    Rgb colour;
    FontRole font = FontRole::Text;
    double x = 0, top = 0;
    std::string text;
};

using SceneItem = std::variant<FillItem, LineItem, RingItem, TextItem>;

struct Scene {
    double width = 0, height = 0;
    Rgb ground{255, 255, 255};
    std::vector<SceneItem> items;
};

// How wide a window's fonts draw a text and how tall their lines are, in
// the pixels the scene is laid out in.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual double Width(std::string_view utf8, FontRole font) const = 0;
    virtual double LineHeight(FontRole font) const = 0;
};

}  // namespace flowarc
