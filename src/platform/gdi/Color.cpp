#include "Color.h"

#include <array>

namespace kinovaly {

namespace {

// The classic desktop scheme, by system colour index.
constexpr std::array<TColor, 29> ClassicScheme = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // desktop
    RGB(0, 0, 128),     // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(192, 192, 192), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(192, 192, 192), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(0, 0, 0),       // 3D dark shadow
    RGB(192, 192, 192), // 3D light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
    RGB(0, 0, 0),       // (no colour at this index)
    RGB(0, 0, 128),     // hot-tracked item
    RGB(16, 132, 208),  // active caption gradient
    RGB(181, 181, 181), // inactive caption gradient
};

} // namespace

TColor GetSysColor(int index) {
  if (index < 0 || index >= static_cast<int>(ClassicScheme.size())) {
    return clBlack;
  }
  return ClassicScheme[static_cast<std::size_t>(index)];
}

TColor ColorToRGB(TColor color) {
  if ((color & clSystemColor) != 0) {
    return GetSysColor(static_cast<int>(color & 0xFF));
  }
  return color & 0xFFFFFF;
}

} // namespace kinovaly
