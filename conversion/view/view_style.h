#pragma once

// The archive view's look, one for both windows: colours, line widths,
// the fonts' roles and sizes, and the room around things, in pixels at
// 96 dots per inch.

#include <string>
#include <utility>

#include "view/scene.h"

namespace flowarc::style {

inline constexpr Rgb Ground{255, 255, 255};
inline constexpr Rgb Frame{160, 160, 160};
inline constexpr Rgb Grid{232, 232, 232};
inline constexpr Rgb Text{0, 0, 0};
inline constexpr Rgb Hint{110, 110, 110};
inline constexpr Rgb FlowLine{0, 84, 166};
// The shadings are opaque and lie under the grid and the line: an opaque
// fill is one memory fill on either toolkit, and GDI has no blending.
inline constexpr Rgb ErrorShade{248, 196, 196};
// Darker than any window's own grey, so a gap never looks like the window.
inline constexpr Rgb GapShade{206, 206, 206};
inline constexpr Rgb NoValueShade{224, 208, 244};
inline constexpr Rgb UnitMark{200, 110, 0};
inline constexpr Rgb Selection{204, 228, 247};
inline constexpr Rgb Hover{90, 90, 90};

inline constexpr double LineWidth = 1;
// A frame drawn on its own at the greatest zoom: a square this wide.
inline constexpr double PointSize = 5;
// Frames get points once this many pixels lie between neighbours on average.
inline constexpr double PixelsPerPoint = 6;
inline constexpr double HoverRing = 3;

// The fonts: Liberation Sans on Linux, Arial on Windows, of the same metrics.
inline constexpr const char* LinuxFont = "Liberation Sans";
inline constexpr const wchar_t* WindowsFont = L"Arial";
inline constexpr double TextPixels = 12;
inline constexpr double TitlePixels = 16;

// Room, at 96 dots per inch.
inline constexpr double Pad = 8;
inline constexpr double PadRight = 18;
inline constexpr double TickLength = 4;
inline constexpr double PaneGap = 6;
inline constexpr double Swatch = 12;
// A plot pane is never lower than this; units past it share no pane.
inline constexpr double SmallestPane = 48;
inline constexpr int MostPanes = 12;
// A drag shorter than this is a click, not a selection.
inline constexpr double SmallestSelection = 3;
// Hovering a gap: within this of a frame, the frame is meant.
inline constexpr double NearFrame = 4;

}  // namespace flowarc::style

namespace flowarc {

// A text of a scene, in the text's colour and font unless told.
inline TextItem MakeText(double x, double top, std::string text, Rgb colour = style::Text,
                         FontRole font = FontRole::Text) {
    TextItem item;
    item.colour = colour;
    item.font = font;
    item.x = x;
    item.top = top;
    item.text = std::move(text);
    return item;
}

inline void AddText(Scene& scene, double x, double top, std::string text, Rgb colour = style::Text,
                    FontRole font = FontRole::Text) {
    scene.items.emplace_back(MakeText(x, top, std::move(text), colour, font));
}

}  // namespace flowarc
