#pragma once
// Palettes: up to 256 colours (0x00BBGGRR). A bitmap of 1, 4 or 8 bits per pixel uses its
// palette as its colour table; any bitmap may carry one for a palette display to realise.

#include "Color.h"

#include <cstddef>
#include <vector>

namespace kinovaly {

using Palette = std::vector<TColor>;

inline constexpr std::size_t MaxPaletteEntries = 256;

// The entry closest to `color` by squared distance in red, green and blue; the first of
// equally close entries wins, as the platform's nearest-colour search does. 0 for an empty
// palette.
int NearestPaletteIndex(const Palette& palette, TColor color);

// The colour table a bitmap gets when it is made indexed without one: black and white for
// 1 bit, the 16 classic display colours for 4 bits, and for 8 bits those 16, a 6 x 6 x 6
// colour cube and 24 greys.
Palette DefaultPalette(int bitsPerPixel);

} // namespace kinovaly
