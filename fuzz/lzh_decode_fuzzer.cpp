// LZH chunks: the decoder stays within its output area, and wherever it succeeds it gives
// what the classic step-by-step decoder gives.

#include "lzh_classic.h"
#include "scenefile/Lzw.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// Smaller than a container's 130000 bytes, so that inputs stay quick to run.
constexpr std::size_t Capacity = 20000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> output(Capacity);
  std::size_t written = 0;
  try {
    written = kinovaly::LzhDecode({data, size}, output);
  } catch (const kinovaly::ElzhException&) {
    return 0;
  }
  std::vector<std::uint8_t> expected(Capacity + 60);
  const std::size_t classicWritten = kinovaly::classic::LzhDecode(data, expected.data(), size);
  if (classicWritten != written || std::memcmp(output.data(), expected.data(), written) != 0) {
    __builtin_trap();
  }
  return 0;
}
