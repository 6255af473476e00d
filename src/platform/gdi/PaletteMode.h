#pragma once
// The process-wide palette mode: the display has 8 or fewer bits per pixel, so the engine
// carries palettes along with its bitmaps and copies with the palette-aware canvas copy.
// The host sets it once at start-up from the display's depth; it is false until then.

namespace kinovaly {

bool PaletteMode();
void SetPaletteMode(bool value);

} // namespace kinovaly
