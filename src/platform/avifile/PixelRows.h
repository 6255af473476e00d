#pragma once
// Converters of one row of decoded pixels into one row of a 24-bit bitmap (blue, green, red),
// for the packed formats the old codecs deliver. They are chosen once per picture; libswscale
// converts the formats that have none, at a several times higher cost for these.

#include <cstdint>

namespace kinovaly::avi_detail {

using RowToBgr24 = void (*)(const std::uint8_t* source, std::uint8_t* target, int width);

// The converter for an FFmpeg pixel format, or nullptr when there is none.
RowToBgr24 RowConverterFor(int pixelFormat);

} // namespace kinovaly::avi_detail
