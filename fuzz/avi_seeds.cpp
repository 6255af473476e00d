/*
 * Builds two small AVI clips byte by byte in a memory stream and saves them under
 * root/fuzz_avifile, one with an idx1 index and one without. begin and end pair up like a RIFF
 * chunk: begin writes the tag, a zero size and an optional list type, and end patches the size
 * from the stream position, so chunks must end innermost first. The movi chunks are recorded as
 * they are written so the index can point at them.
 */
#include "avi_seeds.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using namespace kinovaly;

// A small AVI clip: 8 x 2 pixels of RLE8 video (a key frame and a delta), a PCM sound track,
// and an index when `indexed`.
std::vector<std::uint8_t> SmallAviClip(bool indexed) {
  MemoryStream out;
  auto tag = [&](const char* fourCC) { out.WriteBuffer(fourCC, 4); };
  // Returns the offset of the size field, which end patches; a list type written here counts in
  // the size.
  auto begin = [&](const char* fourCC, const char* listType = nullptr) {
    tag(fourCC);
    const std::int64_t sizeAt = out.Position();
    WriteUInt32(out, 0);
    if (listType != nullptr) {
      tag(listType);
    }
    return sizeAt;
  };
  auto end = [&](std::int64_t sizeAt) {
    const std::int64_t endAt = out.Position();
    out.SetPosition(sizeAt);
    // The size counts the bytes after the size field, list type included; the position then
    // returns to the end.
    WriteUInt32(out, static_cast<std::uint32_t>(endAt - sizeAt - 4));
    out.SetPosition(endAt);
  };
  auto words = [&](std::initializer_list<std::uint32_t> values) {
    for (const std::uint32_t value : values) {
      WriteUInt32(out, value);
    }
  };
  const std::int64_t riff = begin("RIFF", "AVI ");
  const std::int64_t headers = begin("LIST", "hdrl");
  const std::int64_t avih = begin("avih");
  // The fourth word carries the index flag 0x10 only when indexed.
  words({100000, 0, 0, indexed ? 0x10u : 0u, 2, 0, 2, 0, 8, 2, 0, 0, 0, 0});
  end(avih);
  const std::int64_t video = begin("LIST", "strl");
  const std::int64_t videoHeader = begin("strh");
  tag("vids");
  tag("mrle");
  words({0, 0, 0, 1, 10, 0, 2, 0, 0xFFFFFFFF, 0, 0, 0x00020008});
  end(videoHeader);
  const std::int64_t videoFormat = begin("strf");
  words({40, 8, 2, 0x00080001, 1, 0, 0, 0, 2, 0, 0x000000FF, 0x00FF0000});
  end(videoFormat);
  end(video);
  const std::int64_t audio = begin("LIST", "strl");
  const std::int64_t audioHeader = begin("strh");
  tag("auds");
  words({0, 0, 0, 0, 1, 8000, 0, 1600, 0, 0xFFFFFFFF, 1, 0, 0});
  end(audioHeader);
  const std::int64_t audioFormat = begin("strf");
  words({0x00010001, 8000, 8000, 0x00080001});
  end(audioFormat);
  end(audio);
  end(headers);
  const std::int64_t movie = begin("LIST", "movi");
  std::vector<std::int64_t> chunks;
  // Records each chunk's start for idx1. The pad after odd data follows end, so the size excludes
  // it.
  auto chunk = [&](const char* fourCC, std::vector<std::uint8_t> data) {
    chunks.push_back(out.Position());
    const std::int64_t at = begin(fourCC);
    out.WriteBuffer(data.data(), data.size());
    end(at);
    if (data.size() % 2 != 0) {
      WriteByte(out, 0);
    }
  };
  chunk("00dc", {8, 0, 0, 0, 4, 1, 4, 0, 0, 1});       // two rows, bottom-up
  chunk("01wb", std::vector<std::uint8_t>(800, 0x80)); // silence
  chunk("00dc", {0, 2, 2, 0, 3, 1, 0, 0, 0, 1});       // delta: three pixels of the bottom row
  end(movie);
  if (indexed) {
    const std::int64_t index = begin("idx1");
    const char* ids[] = {"00dc", "01wb", "00dc"};
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      tag(ids[i]);
      // movie is the position of the list's size field, so chunks[i] - movie - 4 is measured from
      // the "movi" tag; the first two entries are flagged 0x10, the delta frame is not.
      words({i == 0 || i == 1 ? 0x10u : 0u, static_cast<std::uint32_t>(chunks[i] - movie - 4),
             i == 1 ? 800u : 10u});
    }
    end(index);
  }
  end(riff);
  return out.TakeBytes();
}

void Save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  FileStream file = FileStream::CreateOrTruncate(path);
  file.WriteBuffer(bytes.data(), bytes.size());
}

} // namespace

void WriteAviSeeds(const std::filesystem::path& root) {
  std::filesystem::create_directories(root / "fuzz_avifile");
  Save(root / "fuzz_avifile" / "rle-pcm-indexed.avi", SmallAviClip(true));
  Save(root / "fuzz_avifile" / "rle-pcm.avi", SmallAviClip(false));
}
