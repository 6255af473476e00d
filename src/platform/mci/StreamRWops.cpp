/*
 * Wraps a platform Stream in SDL's reader interface: the stream pointer sits in the reader's data1
 * field, each callback casts it back, and Close deletes the stream before freeing the reader, so
 * ownership passes with MakeStreamRWops until SDL_RWclose.
 */
#include "StreamRWops.h"

#include <SDL2/SDL_rwops.h>

#include <limits>
#include <new>

namespace kinovaly {

namespace {

Stream& StreamOf(SDL_RWops* ops) { return *static_cast<Stream*>(ops->hidden.unknown.data1); }

Sint64 SDLCALL Size(SDL_RWops* ops) { return StreamOf(ops).Size(); }

// SDL_SetError returns -1, which SDL takes as a failed seek.
Sint64 SDLCALL Seek(SDL_RWops* ops, Sint64 offset, int whence) {
  SeekOrigin origin = SeekOrigin::Begin;
  switch (whence) {
  case RW_SEEK_SET: origin = SeekOrigin::Begin; break;
  case RW_SEEK_CUR: origin = SeekOrigin::Current; break;
  case RW_SEEK_END: origin = SeekOrigin::End; break;
  default: return SDL_SetError("bad seek origin");
  }
  try {
    return StreamOf(ops).Seek(offset, origin);
  } catch (const std::exception& error) {
    return SDL_SetError("%s", error.what());
  }
}

size_t SDLCALL Read(SDL_RWops* ops, void* buffer, size_t size, size_t count) {
  // Guards size × count against overflow; the result counts whole objects only.
  if (size == 0 || count > std::numeric_limits<size_t>::max() / size) {
    return 0;
  }
  try {
    return StreamOf(ops).Read(buffer, size * count) / size;
  } catch (const std::exception& error) {
    SDL_SetError("%s", error.what());
    return 0;
  }
}

// The reader is read-only: every write reports nothing written.
size_t SDLCALL Write(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int SDLCALL Close(SDL_RWops* ops) {
  delete static_cast<Stream*>(ops->hidden.unknown.data1);
  SDL_FreeRW(ops);
  return 0;
}

} // namespace

SDL_RWops* MakeStreamRWops(std::unique_ptr<Stream> stream) {
  SDL_RWops* ops = SDL_AllocRW();
  if (ops == nullptr) {
    throw std::bad_alloc();
  }
  ops->type = SDL_RWOPS_UNKNOWN;
  ops->size = Size;
  ops->seek = Seek;
  ops->read = Read;
  ops->write = Write;
  ops->close = Close;
  // The stream leaves its unique_ptr only once every field is set.
  ops->hidden.unknown.data1 = stream.release();
  return ops;
}

} // namespace kinovaly
