/*
 * Holds the palette mode in one process-wide flag, false until set.
 */
#include "PaletteMode.h"

namespace kinovaly {

namespace {
bool paletteMode = false;
} // namespace

bool PaletteMode() { return paletteMode; }
void SetPaletteMode(bool value) { paletteMode = value; }

} // namespace kinovaly
