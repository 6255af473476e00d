// The LZH decoder. The tree walk and the weight update are the format's own and run per
// symbol; everything around them is arranged to cost little:
// - the bits come from a 64-bit buffer refilled once per symbol (a code is at most 21 bits
//   and a position code at most 14, so one refill serves a whole symbol);
// - a position code is decoded from one 14-bit peek;
// - the walk down the tree costs one load per bit and nothing more (see DecodeSymbol), and
//   tells the weight update where the leaf is;
// - the output is the window: a match copies from the bytes already written, and only the
//   matches of the first 4096 bytes can reach back into the spaces the window starts with.

#include "Lzw.h"

#include "LzwTables.h"
#include "LzwTree.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kinovaly {

namespace {

using namespace lzh;

// Reads the code bits most significant first; bytes past the end of the input read as 0, and
// are counted, so that a decoder can tell whether it took any of their bits.
class BitReader {
public:
  explicit BitReader(std::span<const std::uint8_t> bytes)
      : next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  // Afterwards at least MinBits bits are in the buffer.
  static constexpr unsigned MinBits = 56;
  void Refill() {
    if (end_ - next_ >= 8) {
      // Loads 8 bytes and keeps the whole bytes that fit. The bits below count_ are the
      // following input bits; a later load ORs the same bits over them.
      std::uint64_t word;
      std::memcpy(&word, next_, sizeof word);
      bits_ |= __builtin_bswap64(word) >> count_;
      next_ += (63 - count_) >> 3;
      count_ |= MinBits;
    } else {
      while (count_ < MinBits) {
        std::uint64_t byte = 0;
        if (next_ < end_) {
          byte = *next_++;
        } else {
          ++bytesPastEnd_;
        }
        bits_ |= byte << (MinBits - count_);
        count_ += 8;
      }
    }
  }

  unsigned Count() const { return count_; }
  // The buffer: its first Count() bits are the next bits of the stream.
  std::uint64_t Window() const { return bits_; }
  // The next n bits (1 to Count()), without taking them.
  unsigned Peek(unsigned n) const { return static_cast<unsigned>(bits_ >> (64 - n)); }
  void Skip(unsigned n) {
    bits_ <<= n;
    count_ -= n;
  }
  // How many of the bits taken so far lay past the end of the input. The bytes past the end
  // entered the buffer after every real one, so they are the last of the bits it holds.
  std::uint64_t BitsTakenPastEnd() const {
    const std::uint64_t pastEnd = 8 * bytesPastEnd_;
    return pastEnd > count_ ? pastEnd - count_ : 0;
  }

private:
  const std::uint8_t* next_;
  const std::uint8_t* end_;
  std::uint64_t bits_ = 0; // the next count_ bits, most significant first
  unsigned count_ = 0;
  std::uint64_t bytesPastEnd_ = 0; // bytes read as 0 past the end of the input
};

static_assert(MaxCodeBits + MaxPositionCodeBits <= BitReader::MinBits,
              "one refill serves a symbol and its position code");

unsigned DecodeSymbol(LzhTree& tree, BitReader& bits) {
  bits.Refill();
  // Walks down on a copy of the buffer, which holds more bits than the longest code.
  std::uint64_t window = bits.Window();
  unsigned used = 0;
  const std::uint16_t* const child = tree.Children();
  unsigned node = Root;
  unsigned c = child[Root];
  while (c < NodeCount) {
    // The walk is a chain of loads, one per bit. The bit moves the table rather than the
    // index, so that each load waits only for the one before it and not for an addition
    // after it; the empty asm keeps the compiler from folding the two back together.
    const unsigned bit = static_cast<unsigned>(window >> 63);
    const std::uint16_t* table = child + bit;
#if defined(__GNUC__)
    asm("" : "+r"(table));
#endif
    node = c + bit;
    c = table[c];
    window <<= 1;
    ++used;
  }
  bits.Skip(used);
  const unsigned symbol = c - NodeCount;
  tree.Update(symbol, node);
  return symbol;
}

// The distance back to the first byte of a match, 1 to RingSize. The bits are still in the
// buffer from the refill before the symbol.
unsigned DecodeMatchDistance(BitReader& bits) {
  const unsigned code = bits.Peek(MaxPositionCodeBits);
  const PositionPrefix prefix = PositionPrefixes[code >> (MaxPositionCodeBits - 8)];
  const unsigned length = 8 + prefix.ExtraBits;
  bits.Skip(length);
  const unsigned lower = (code >> (MaxPositionCodeBits - length)) & 63;
  return prefix.Upper * 64 + lower + 1;
}

// Copies `length` bytes from `distance` bytes back to output[written]. Where the source
// overlaps what the copy produces, each byte is taken after the one before it has been
// written, so a distance of 1 repeats the last byte. Before the start of the output the
// window holds spaces. `room` is the space left in the output from `written` on.
void CopyMatch(std::uint8_t* output, std::size_t written, std::size_t room, unsigned distance,
               unsigned length) {
  std::uint8_t* target = output + written;
  if (distance > written) {
    for (unsigned k = 0; k < length; ++k) {
      const std::size_t at = written + k;
      target[k] = at < distance ? std::uint8_t{' '} : output[at - distance];
    }
    return;
  }
  const std::uint8_t* source = target - distance;
  if (distance >= 16 && room >= 64) {
    // With the source at least 16 bytes back, each step of 16 bytes reads only bytes
    // written before it. Up to 15 bytes past the match are written too; what follows
    // overwrites them.
    for (unsigned k = 0; k < length; k += 16) {
      std::memcpy(target + k, source + k, 16);
    }
  } else if (distance >= length) {
    std::memcpy(target, source, length);
  } else {
    for (unsigned k = 0; k < length; ++k) {
      target[k] = source[k];
    }
  }
}

// Copies the last match of a stream, which runs from declared[written] past the end of
// `declared` into `overrun`, one byte at a time. Returns the number of bytes in `overrun`.
std::size_t CopyLastMatch(std::span<std::uint8_t> declared, std::span<std::uint8_t> overrun,
                          std::size_t written, unsigned distance, unsigned length) {
  const std::size_t past = written + length - declared.size();
  if (past > overrun.size()) {
    throw ElzhException("LZH : a match of " + std::to_string(length) + " bytes at byte " +
                        std::to_string(written) + " runs past the " +
                        std::to_string(declared.size() + overrun.size()) +
                        " bytes the chunk may have");
  }
  auto at = [&](std::size_t position) -> std::uint8_t& {
    return position < declared.size() ? declared[position] : overrun[position - declared.size()];
  };
  for (std::size_t k = written; k < written + length; ++k) {
    at(k) = k < distance ? std::uint8_t{' '} : at(k - distance);
  }
  return past;
}

// Decodes symbols until `declared` is full; a last match that runs past it ends in
// `overrun`. Returns the number of bytes in `overrun`.
std::size_t DecodeSymbols(BitReader& bits, std::span<std::uint8_t> declared,
                          std::span<std::uint8_t> overrun) {
  LzhTree tree;
  std::uint8_t* out = declared.data();
  const std::size_t size = declared.size();
  std::size_t written = 0;
  while (written < size) {
    const unsigned symbol = DecodeSymbol(tree, bits);
    if (symbol < 256) {
      out[written++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    const unsigned length = symbol - 256 + MinMatch;
    const unsigned distance = DecodeMatchDistance(bits);
    if (length > size - written) {
      return CopyLastMatch(declared, overrun, written, distance, length);
    }
    CopyMatch(out, written, size - written, distance, length);
    written += length;
  }
  return 0;
}

// The bytes of the chunk after its size field.
std::span<const std::uint8_t> Code(std::span<const std::uint8_t> input) {
  return input.subspan(std::min<std::size_t>(input.size(), 4));
}

} // namespace

std::int32_t LzhDecodedSize(std::span<const std::uint8_t> input) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(input.size(), 4); ++i) {
    value |= std::uint32_t{input[i]} << (8 * i);
  }
  return static_cast<std::int32_t>(value);
}

std::int64_t LzhMostDecodedBytes(std::size_t storedLength) {
  constexpr std::int64_t BytesPerBit = MaxMatch / 10;
  const std::size_t codeBytes = storedLength > 4 ? storedLength - 4 : 0;
  return static_cast<std::int64_t>(codeBytes) * 8 * BytesPerBit;
}

void CheckLzhDecodedSize(std::int32_t decodedSize, std::size_t storedLength, std::size_t capacity) {
  if (decodedSize <= 0) {
    return;
  }
  const auto size = static_cast<std::size_t>(decodedSize);
  if (size > capacity) {
    throw ElzhException("LZH : the chunk decodes to " + std::to_string(size) +
                        " bytes, more than the " + std::to_string(capacity) + " it may have");
  }
  if (decodedSize > LzhMostDecodedBytes(storedLength)) {
    throw ElzhException("LZH : the chunk decodes to " + std::to_string(size) + " bytes, but its " +
                        std::to_string(storedLength) + " stored bytes can give at most " +
                        std::to_string(LzhMostDecodedBytes(storedLength)));
  }
}

std::size_t LzhDecodeSplit(std::span<const std::uint8_t> input, std::span<std::uint8_t> declared,
                           std::span<std::uint8_t> overrun) {
  const std::int32_t decodedSize = LzhDecodedSize(input);
  if (declared.size() != static_cast<std::size_t>(std::max(decodedSize, 0))) {
    throw std::invalid_argument("LzhDecodeSplit: the area for the declared bytes holds " +
                                std::to_string(declared.size()) + " bytes, the chunk declares " +
                                std::to_string(decodedSize));
  }
  CheckLzhDecodedSize(decodedSize, input.size(), declared.size());
  if (declared.empty()) {
    return 0;
  }
  BitReader bits(Code(input));
  const std::size_t past = DecodeSymbols(bits, declared, overrun);
  if (const std::uint64_t missing = bits.BitsTakenPastEnd(); missing > 0) {
    throw ElzhException("LZH : the chunk's code runs past its " + std::to_string(input.size()) +
                        " stored bytes, by " + std::to_string(missing) + " bits");
  }
  return past;
}

std::size_t LzhDecode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  const std::int32_t decodedSize = LzhDecodedSize(input);
  CheckLzhDecodedSize(decodedSize, input.size(), output.size());
  const auto size = static_cast<std::size_t>(std::max(decodedSize, 0));
  return size + LzhDecodeSplit(input, output.first(size), output.subspan(size));
}

} // namespace kinovaly
