#pragma once

// The window's icon, drawn from code at every size it is shown at, and the
// Windows icon file that carries them.

#include <QByteArray>
#include <QImage>

#include <vector>

namespace flowarc::pictures {

// The sizes Windows picks from: the title bar and lists (16), the desktop
// (32, 48), the "Large icons" views and the Details tab (256).
inline constexpr int IconSizes[] = {16, 32, 48, 256};

// A square image of the given size, the same drawing at every size.
QImage DrawIcon(int size);

// An icon file (.ico) of the images in this order: each under 256 pixels as
// a 32-bit bitmap with its mask, as every Windows reads them; 256 as PNG,
// the one form Windows takes at that size.
QByteArray IconFile(const std::vector<QImage>& images);

}  // namespace flowarc::pictures
