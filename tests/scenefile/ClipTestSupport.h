#pragma once
// Clip records and what to look at after loading them, for the tests of TAVIImage.

#include "platform/gdi/Bitmap.h"
#include "support/clips/ClipPictures.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kinovaly::test {

// A clip record: the name as a short string, the length, the bytes.
std::vector<std::uint8_t> ClipRecord(const std::string& name,
                                     const std::vector<std::uint8_t>& clip);
// A record that gives `length` and then the bytes that follow (which need not be that many).
std::vector<std::uint8_t> ClipRecordClaiming(const std::string& name, std::int32_t length,
                                             const std::vector<std::uint8_t>& bytes);

// The names of the files in the private temporary directory, sorted.
std::vector<std::string> TempDirectoryListing();

// A picture of the AVI tests as a 24-bit bitmap.
std::unique_ptr<Bitmap> ToBitmap(const Picture& picture);

} // namespace kinovaly::test
