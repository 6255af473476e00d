/*
 * Implements the row primitives for each pixel layout as static members of small structs, and
 * MakeOps turns each struct into a constant table of function pointers. OpsFor maps a pixel format
 * to its table, and pfDevice shares the 32-bit one. Rows are byte pointers and x counts pixels
 * from the start of the row. No primitive checks x or count against the row's width.
 */
#include "PixelOps.h"

#include <algorithm>
#include <cstring>

namespace kinovaly::detail {

namespace {

// Indexed formats of 1 and 4 bits: pixels packed from the most significant bit.
template <int Bits> struct Packed {
  // PerByte is 8 for 1 bit and 2 for 4 bits; Mask keeps the low Bits of a value, 0x1 or 0xF.
  static constexpr int PerByte = 8 / Bits;
  static constexpr std::uint32_t Mask = (1u << Bits) - 1;

  // The first pixel of a byte sits in its top bits. For 4 bits, x = 0 shifts by 4 and x = 1 by 0;
  // for 1 bit, x = 3 shifts by (8 - 1 - 3) * 1 = 4.
  static int Shift(int x) { return (PerByte - 1 - x % PerByte) * Bits; }

  static std::uint32_t Get(const std::uint8_t* row, int x) {
    return (row[x / PerByte] >> Shift(x)) & Mask;
  }
  static void Set(std::uint8_t* row, int x, std::uint32_t raw) {
    std::uint8_t& byte = row[x / PerByte];
    const int shift = Shift(x);
    // Clears the pixel's bits and ORs in the masked value, so the other pixels of the byte keep
    // their bits; a raw value wider than Bits loses its upper bits.
    byte = static_cast<std::uint8_t>((byte & ~(Mask << shift)) | ((raw & Mask) << shift));
  }
  static void Fill(std::uint8_t* row, int x, int count, std::uint32_t raw) {
    for (int i = 0; i < count; ++i) {
      Set(row, x + i, raw);
    }
  }
  static void Unpack(const std::uint8_t* row, int x, int count, std::uint32_t* out) {
    for (int i = 0; i < count; ++i) {
      out[i] = Get(row, x + i);
    }
  }
  static void Pack(std::uint8_t* row, int x, int count, const std::uint32_t* in) {
    for (int i = 0; i < count; ++i) {
      Set(row, x + i, in[i]);
    }
  }
  static void Copy(std::uint8_t* dst, int dx, const std::uint8_t* src, int sx, int count) {
    // Only a rightward copy within the same row needs the backward order; leftward copies and
    // copies between different rows run forwards.
    if (dst == src && dx > sx) {
      // Within one row towards the right: copy from the end so that no pixel is overwritten
      // before it is read.
      for (int i = count - 1; i >= 0; --i) {
        Set(dst, dx + i, Get(src, sx + i));
      }
      return;
    }
    for (int i = 0; i < count; ++i) {
      Set(dst, dx + i, Get(src, sx + i));
    }
  }
};

struct Bits8 {
  static std::uint32_t Get(const std::uint8_t* row, int x) { return row[x]; }
  static void Set(std::uint8_t* row, int x, std::uint32_t raw) {
    row[x] = static_cast<std::uint8_t>(raw);
  }
  static void Fill(std::uint8_t* row, int x, int count, std::uint32_t raw) {
    // Only the low byte of raw is written.
    std::memset(row + x, static_cast<int>(raw & 0xFF), static_cast<std::size_t>(count));
  }
  static void Unpack(const std::uint8_t* row, int x, int count, std::uint32_t* out) {
    std::copy(row + x, row + x + count, out);
  }
  static void Pack(std::uint8_t* row, int x, int count, const std::uint32_t* in) {
    for (int i = 0; i < count; ++i) {
      row[x + i] = static_cast<std::uint8_t>(in[i]);
    }
  }
  static void Copy(std::uint8_t* dst, int dx, const std::uint8_t* src, int sx, int count) {
    std::memmove(dst + dx, src + sx, static_cast<std::size_t>(count));
  }
};

struct Bits24 {
  static std::uint32_t Get(const std::uint8_t* row, int x) {
    // p[0] becomes the low byte, so the bytes blue, green, red read as 0x00RRGGBB.
    const std::uint8_t* p = row + 3 * x;
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
  }
  static void Set(std::uint8_t* row, int x, std::uint32_t raw) {
    std::uint8_t* p = row + 3 * x;
    p[0] = static_cast<std::uint8_t>(raw);
    p[1] = static_cast<std::uint8_t>(raw >> 8);
    p[2] = static_cast<std::uint8_t>(raw >> 16);
  }
  static void Fill(std::uint8_t* row, int x, int count, std::uint32_t raw) {
    for (int i = 0; i < count; ++i) {
      Set(row, x + i, raw);
    }
  }
  // Four pixels at a time from the three words that hold them: a few shifts per pixel
  // instead of three byte loads, and no read past the pixels asked for.
  static void Unpack(const std::uint8_t* row, int x, int count, std::uint32_t* out) {
    const std::uint8_t* p = row + 3 * x;
    int i = 0;
    // Four pixels take exactly 12 bytes, or three words. For example, pixel 1 is the top byte of
    // word 0 followed by the low two bytes of word 1. The shifts take the copied words' bytes in
    // little-endian order.
    for (; i + 4 <= count; i += 4, p += 12) {
      std::uint32_t w[3];
      std::memcpy(w, p, sizeof w);
      out[i] = w[0] & 0xFFFFFF;
      out[i + 1] = w[0] >> 24 | (w[1] & 0xFFFF) << 8;
      out[i + 2] = w[1] >> 16 | (w[2] & 0xFF) << 16;
      out[i + 3] = w[2] >> 8;
    }
    // The remaining 0 to 3 pixels are read one at a time.
    for (; i < count; ++i) {
      out[i] = Get(row, x + i);
    }
  }
  static void Pack(std::uint8_t* row, int x, int count, const std::uint32_t* in) {
    for (int i = 0; i < count; ++i) {
      Set(row, x + i, in[i]);
    }
  }
  static void Copy(std::uint8_t* dst, int dx, const std::uint8_t* src, int sx, int count) {
    // memmove allows the source and target ranges to overlap within one row.
    std::memmove(dst + 3 * dx, src + 3 * sx, static_cast<std::size_t>(count) * 3);
  }
};

// 32-bit rows are 4-byte aligned (rows start at multiples of 4 in 32-bit storage).
struct Bits32 {
  static std::uint32_t Get(const std::uint8_t* row, int x) {
    std::uint32_t value;
    std::memcpy(&value, row + 4 * x, 4);
    return value;
  }
  static void Set(std::uint8_t* row, int x, std::uint32_t raw) {
    // Set and Fill zero the top byte before storing, while Get, Unpack and Copy pass the stored
    // word through with whatever its top byte holds.
    raw &= 0xFFFFFF;
    std::memcpy(row + 4 * x, &raw, 4);
  }
  static void Fill(std::uint8_t* row, int x, int count, std::uint32_t raw) {
    raw &= 0xFFFFFF;
    for (int i = 0; i < count; ++i) {
      std::memcpy(row + 4 * (x + i), &raw, 4);
    }
  }
  static void Unpack(const std::uint8_t* row, int x, int count, std::uint32_t* out) {
    std::memcpy(out, row + 4 * x, static_cast<std::size_t>(count) * 4);
  }
  static void Pack(std::uint8_t* row, int x, int count, const std::uint32_t* in) {
    for (int i = 0; i < count; ++i) {
      Set(row, x + i, in[i]);
    }
  }
  static void Copy(std::uint8_t* dst, int dx, const std::uint8_t* src, int sx, int count) {
    std::memmove(dst + 4 * dx, src + 4 * sx, static_cast<std::size_t>(count) * 4);
  }
};

// The pointers are listed in the field order of PixelOps, which the aggregate initialisation
// depends on.
template <typename F> constexpr PixelOps MakeOps(int bits) {
  return {bits, &F::Get, &F::Set, &F::Fill, &F::Unpack, &F::Pack, &F::Copy};
}

constexpr PixelOps Ops1 = MakeOps<Packed<1>>(1);
constexpr PixelOps Ops4 = MakeOps<Packed<4>>(4);
constexpr PixelOps Ops8 = MakeOps<Bits8>(8);
constexpr PixelOps Ops24 = MakeOps<Bits24>(24);
constexpr PixelOps Ops32 = MakeOps<Bits32>(32);

} // namespace

// pfDevice, and any value not listed, falls through to the 32-bit table.
const PixelOps& OpsFor(TPixelFormat format) {
  switch (format) {
  case pf1bit: return Ops1;
  case pf4bit: return Ops4;
  case pf8bit: return Ops8;
  case pf24bit: return Ops24;
  case pfDevice:
  case pf32bit: break;
  }
  return Ops32;
}

} // namespace kinovaly::detail
