/*
 * Builds an AVI file in memory holding one RLE8 video stream, from a clip of palette-indexed
 * frames, and records where its parts lie so tests can damage them. RiffWriter appends
 * little-endian fields and fills in each chunk's size when the chunk is closed. WriteRleAvi writes
 * the header list, then one "00dc" chunk per frame, then an optional "idx1" index. Each frame goes
 * through EncodeRle8: key frames are coded whole, and other frames as deltas against the last
 * frame that was actually coded. MovingSquareClip makes a ready clip, and ExpectedPicture turns a
 * clip frame into the colours a player should show.
 */
#include "RleAviWriter.h"

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace kinovaly::test {

namespace {

// A growing byte buffer. Every Begin must be closed by an End on its returned position, innermost
// first, because End measures from that position to the current end of the buffer.
class RiffWriter {
public:
  std::vector<std::uint8_t> Bytes;

  void Tag(std::string_view tag) { Bytes.insert(Bytes.end(), tag.begin(), tag.end()); }
  void U32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      Bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
  }
  void U16(std::uint16_t value) {
    Bytes.push_back(static_cast<std::uint8_t>(value));
    Bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  // Starts a chunk (or, with a list type, a list) and returns where its size goes.
  std::size_t Begin(std::string_view tag, std::string_view listType = {}) {
    Tag(tag);
    const std::size_t sizeAt = Bytes.size();
    U32(0);
    Tag(listType);
    return sizeAt;
  }
  void End(std::size_t sizeAt) {
    // The size leaves out the tag and the size field itself, since data starts at sizeAt + 4. For
    // a list it includes the 4-byte list type. An odd size is followed by one zero byte that is
    // not counted in the size but does fall inside any enclosing chunk.
    const auto size = static_cast<std::uint32_t>(Bytes.size() - sizeAt - 4);
    for (int i = 0; i < 4; ++i) {
      Bytes[sizeAt + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    if (size % 2 != 0) {
      Bytes.push_back(0);
    }
  }
};

using Indexes = std::vector<std::uint8_t>;

// One row of a whole picture: runs of equal pixels.
void EncodeKeyRow(const std::uint8_t* row, int width, std::vector<std::uint8_t>& out) {
  // Each run becomes a (count, index) pair, capped at 255 because the count is one byte. The count
  // is never 0, so it cannot be read as an escape. Example: row 5 5 5 7 gives 3 5 1 7.
  for (int x = 0; x < width;) {
    int run = 1;
    while (x + run < width && run < 255 && row[x + run] == row[x]) {
      ++run;
    }
    out.push_back(static_cast<std::uint8_t>(run));
    out.push_back(row[x]);
    x += run;
  }
}

// One row of a delta: unchanged pixels are skipped with the delta escape, changed ones coded as
// runs; the rest of a row that did not change is left by the end of the line.
void EncodeDeltaRow(const std::uint8_t* before, const std::uint8_t* row, int width,
                    std::vector<std::uint8_t>& out) {
  for (int x = 0; x < width;) {
    if (row[x] == before[x]) {
      int same = 1;
      while (x + same < width && same < 255 && row[x + same] == before[x + same]) {
        ++same;
      }
      // When the unchanged stretch reaches the row's end, nothing is written, and the end-of-line
      // escape that EncodeRle8 appends moves on to the next row. Example: before 1 1 1 1, row 1 1
      // 3 1 gives 0 2 2 0 then 1 3.
      if (x + same == width) {
        return;
      }
      out.insert(out.end(), {0, 2, static_cast<std::uint8_t>(same), 0});
      x += same;
      continue;
    }
    int run = 1;
    // A run stops at a pixel equal to the one before, so pixels that did not change are never
    // written again.
    while (x + run < width && run < 255 && row[x + run] == row[x] &&
           row[x + run] != before[x + run]) {
      ++run;
    }
    out.push_back(static_cast<std::uint8_t>(run));
    out.push_back(row[x]);
    x += run;
  }
}

// Rows run bottom-up in the coded picture.
std::vector<std::uint8_t> EncodeRle8(const Indexes& picture, const Indexes* before, int width,
                                     int height) {
  std::vector<std::uint8_t> out;
  // Rows are taken from the bottom (y = height - 1) up. After each row comes 0 0 (end of line);
  // after the top row comes 0 1 (end of bitmap) instead.
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = picture.data() + static_cast<std::size_t>(y) * width;
    if (before == nullptr) {
      EncodeKeyRow(row, width, out);
    } else {
      EncodeDeltaRow(before->data() + static_cast<std::size_t>(y) * width, row, width, out);
    }
    out.insert(out.end(), {0, static_cast<std::uint8_t>(y == 0 ? 1 : 0)});
  }
  return out;
}

} // namespace

RleAviFile WriteRleAvi(const RleClip& clip) {
  const auto frameCount = static_cast<std::uint32_t>(clip.Frames.size());
  RleAviFile file;
  RiffWriter w;
  const std::size_t riff = w.Begin("RIFF", "AVI ");
  const std::size_t headers = w.Begin("LIST", "hdrl");
  const std::size_t avih = w.Begin("avih");
  // Microseconds per frame, computed in 64 bits: Rate 10 and Scale 1 give 100000. A zero Rate
  // writes 0 rather than dividing by it.
  w.U32(clip.Rate != 0 ? static_cast<std::uint32_t>(1000000ull * clip.Scale / clip.Rate) : 0);
  w.U32(0);                          // max bytes per second
  w.U32(0);                          // padding granularity
  w.U32(clip.WriteIndex ? 0x10 : 0); // has an index
  w.U32(frameCount);
  w.U32(0); // initial frames
  w.U32(1); // streams
  w.U32(0); // suggested buffer size
  w.U32(static_cast<std::uint32_t>(clip.Width));
  w.U32(static_cast<std::uint32_t>(clip.Height));
  // Four zero reserved fields.
  for (int i = 0; i < 4; ++i) {
    w.U32(0);
  }
  w.End(avih);
  const std::size_t streamList = w.Begin("LIST", "strl");
  const std::size_t strh = w.Begin("strh");
  // Points past the tag and size field, at the stream type.
  file.StreamHeader = w.Bytes.size();
  w.Tag("vids");
  w.Tag("mrle");
  w.U32(0); // flags
  w.U16(0); // priority
  w.U16(0); // language
  w.U32(0); // initial frames
  w.U32(clip.Scale);
  w.U32(clip.Rate);
  w.U32(clip.Start);
  w.U32(frameCount);
  w.U32(0);           // suggested buffer size
  w.U32(0xFFFFFFFFu); // quality
  w.U32(0);           // sample size
  // The frame rectangle as four 16-bit values: left and top 0, then width and height.
  w.U16(0);
  w.U16(0);
  w.U16(static_cast<std::uint16_t>(clip.Width));
  w.U16(static_cast<std::uint16_t>(clip.Height));
  w.End(strh);
  const std::size_t strf = w.Begin("strf");
  file.StreamFormat = w.Bytes.size();
  // A 40-byte bitmap information header with one plane of 8 bits. Width and height are positive,
  // so the rows run bottom-up, matching EncodeRle8.
  w.U32(40);
  w.U32(static_cast<std::uint32_t>(clip.Width));
  w.U32(static_cast<std::uint32_t>(clip.Height));
  w.U16(1);
  w.U16(8);
  w.U32(1); // run-length coded, 8 bits
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U32(static_cast<std::uint32_t>(clip.Palette.size()));
  w.U32(0);
  for (const auto& colour : clip.Palette) {
    // Each palette entry is stored as blue, green, red and a zero byte.
    w.Bytes.insert(w.Bytes.end(), {colour[0], colour[1], colour[2], 0});
  }
  w.End(strf);
  w.End(streamList);
  w.End(headers);

  const std::size_t movie = w.Begin("LIST", "movi");
  // Begin returns the position of the size field, so + 4 lands on the "movi" list type that the
  // index offsets count from.
  file.Movie = movie + 4;
  struct IndexEntry {
    std::uint32_t Flags, Offset, Size;
  };
  std::vector<IndexEntry> index;
  // Dropped frames do not update this pointer, so the delta after a dropped frame is coded against
  // the last frame that was written.
  const Indexes* lastCoded = nullptr;
  for (std::size_t k = 0; k < clip.Frames.size(); ++k) {
    // KeyInterval must not be 0. A frame counts as key by its position k, even when it is dropped.
    const bool key = k % static_cast<std::size_t>(clip.KeyInterval) == 0;
    std::vector<std::uint8_t> data;
    if (!clip.EmptyFrames.contains(static_cast<int>(k))) {
      data = EncodeRle8(clip.Frames[k], key ? nullptr : lastCoded, clip.Width, clip.Height);
      lastCoded = &clip.Frames[k];
    }
    const std::size_t chunk = w.Begin("00dc");
    if (k == 0) {
      file.FirstChunk = chunk - 4;
    }
    w.Bytes.insert(w.Bytes.end(), data.begin(), data.end());
    w.End(chunk);
    // The offset points at the chunk's tag, measured from the list type. With nothing in between,
    // the first chunk lies at offset 4. The size excludes the header and any padding, and key
    // frames carry flag 0x10.
    index.push_back({key ? 0x10u : 0u, static_cast<std::uint32_t>(chunk - 4 - file.Movie),
                     static_cast<std::uint32_t>(data.size())});
  }
  w.End(movie);
  if (clip.WriteIndex) {
    const std::size_t idx1 = w.Begin("idx1");
    // Points at the tag. The field stays 0 when no index is written.
    file.Index = idx1 - 4;
    for (const auto& entry : index) {
      w.Tag("00dc");
      w.U32(entry.Flags);
      w.U32(entry.Offset);
      w.U32(entry.Size);
    }
    w.End(idx1);
  }
  // The RIFF chunk is closed last, so its size covers every list and the index.
  w.End(riff);
  file.Bytes = std::move(w.Bytes);
  return file;
}

RleClip MovingSquareClip(int frames) {
  RleClip clip;
  for (int i = 0; i < 32; ++i) {
    clip.Palette.push_back({static_cast<std::uint8_t>(i * 8),
                            static_cast<std::uint8_t>(255 - i * 5),
                            static_cast<std::uint8_t>((i * 71) % 256)});
  }
  for (int k = 0; k < frames; ++k) {
    // The background index runs 1 to 8 and changes with each group of KeyInterval frames. With an
    // interval of 3, frames 0–2 use 1 and frames 3–5 use 2. Key frames therefore repaint
    // everything, while deltas only move the square.
    const auto background = static_cast<std::uint8_t>(1 + (k / clip.KeyInterval) % 8);
    Indexes picture(static_cast<std::size_t>(clip.Width) * clip.Height, background);
    // Keeps the square inside the width. With width 30, k = 7 gives 28 % 26 = 2. The square covers
    // rows 8 to 11, so the height must be at least 12.
    const int left = (4 * k) % (clip.Width - 4);
    for (int y = 8; y < 12; ++y) {
      for (int x = left; x < left + 4; ++x) {
        // The square uses indexes 10 to 29, never a background index, and all within the 32
        // palette entries.
        picture[static_cast<std::size_t>(y) * clip.Width + x] =
            static_cast<std::uint8_t>(10 + k % 20);
      }
    }
    clip.Frames.push_back(std::move(picture));
  }
  return clip;
}

Picture ExpectedPicture(const RleClip& clip, int k) {
  // Steps back over dropped frames. Frame 0 is used even when it is dropped itself.
  while (k > 0 && clip.EmptyFrames.contains(k)) {
    --k;
  }
  Picture picture{
      clip.Width, clip.Height,
      std::vector<std::uint8_t>(3 * static_cast<std::size_t>(clip.Width) * clip.Height)};
  for (int y = 0; y < clip.Height; ++y) {
    for (int x = 0; x < clip.Width; ++x) {
      picture.Set(x, y, clip.Palette[clip.Frames[k][static_cast<std::size_t>(y) * clip.Width + x]]);
    }
  }
  return picture;
}

} // namespace kinovaly::test
