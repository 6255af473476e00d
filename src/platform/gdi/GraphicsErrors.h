#pragma once
// Errors of the raster layer, in the class library's family of exceptions.

#include "platform/core/Errors.h"

namespace kinovaly {

// Image data that cannot be read: a bad header, a size the bytes do not hold, a pixel format
// or compression the reader does not know. The text says what was wrong.
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

// A bitmap larger than the layer is willing to allocate.
class EOutOfResources : public Exception {
public:
  using Exception::Exception;
};

} // namespace kinovaly
