#pragma once
// SDL's reader interface over one of our streams, so SDL2_mixer pulls a file's bytes through
// the streams of the platform core.

#include "platform/core/Stream.h"

#include <memory>

struct SDL_RWops;

namespace kinovaly {

// The reader owns the stream; closing the reader (SDL_RWclose) frees both.
SDL_RWops* MakeStreamRWops(std::unique_ptr<Stream> stream);

} // namespace kinovaly
