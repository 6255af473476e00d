// The LZH decoder. The tree walk and the weight update are the format's own and run per
// symbol; everything around them is arranged to cost little:
// - the bits come from a 64-bit buffer refilled once per symbol (a code is at most 21 bits
//   and a position code at most 14, so one refill serves a whole symbol);
// - a position code is decoded from one 14-bit peek;
// - the walk down the tree costs one load per bit and nothing more (see DecodeSymbol);
// - the output is the window: a match copies from the bytes already written, and only the
//   matches of the first 4096 bytes can reach back into the spaces the window starts with.

#include "Lzw.h"

#include "LzwTables.h"
#include "LzwTree.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kinovaly {

namespace {

using namespace lzh;

// Reads the code bits most significant first; bytes past the end of the input read as 0.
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
        const std::uint64_t byte = next_ < end_ ? *next_++ : 0;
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

private:
  const std::uint8_t* next_;
  const std::uint8_t* end_;
  std::uint64_t bits_ = 0; // the next count_ bits, most significant first
  unsigned count_ = 0;
};

static_assert(MaxCodeBits + MaxPositionCodeBits <= BitReader::MinBits,
              "one refill serves a symbol and its position code");

unsigned DecodeSymbol(LzhTree& tree, BitReader& bits) {
  bits.Refill();
  // Walks down on a copy of the buffer, which holds more bits than the longest code.
  std::uint64_t window = bits.Window();
  unsigned used = 0;
  const std::uint16_t* const child = tree.Children();
  unsigned c = child[Root];
  while (c < NodeCount) {
    // The walk is a chain of loads, one per bit. The bit moves the table rather than the
    // index, so that each load waits only for the one before it and not for an addition
    // after it; the empty asm keeps the compiler from folding the two back together.
    const std::uint16_t* table = child + (window >> 63);
#if defined(__GNUC__)
    asm("" : "+r"(table));
#endif
    c = table[c];
    window <<= 1;
    ++used;
  }
  bits.Skip(used);
  const unsigned symbol = c - NodeCount;
  tree.Update(symbol);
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

} // namespace

std::int32_t LzhDecodedSize(std::span<const std::uint8_t> input) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(input.size(), 4); ++i) {
    value |= std::uint32_t{input[i]} << (8 * i);
  }
  return static_cast<std::int32_t>(value);
}

std::size_t LzhDecode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  const std::int32_t decodedSize = LzhDecodedSize(input);
  if (decodedSize <= 0) {
    return 0;
  }
  const std::size_t size = static_cast<std::size_t>(decodedSize);
  const std::size_t capacity = output.size();
  if (size > capacity) {
    throw ElzhException("LZH : the chunk decodes to " + std::to_string(size) +
                        " bytes, more than the " + std::to_string(capacity) + " it may have");
  }

  BitReader bits(input.subspan(std::min<std::size_t>(input.size(), 4)));
  LzhTree tree;
  std::uint8_t* out = output.data();
  std::size_t written = 0;
  while (written < size) {
    const unsigned symbol = DecodeSymbol(tree, bits);
    if (symbol < 256) {
      out[written++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    const unsigned length = symbol - 256 + MinMatch;
    const unsigned distance = DecodeMatchDistance(bits);
    if (length > capacity - written) {
      throw ElzhException("LZH : a match of " + std::to_string(length) + " bytes at byte " +
                          std::to_string(written) + " runs past the " + std::to_string(capacity) +
                          " bytes the chunk may have");
    }
    CopyMatch(out, written, capacity - written, distance, length);
    written += length;
  }
  return written;
}

} // namespace kinovaly
