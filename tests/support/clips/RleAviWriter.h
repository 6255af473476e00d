#pragma once
// A small writer of AVI files with one RLE8 video stream, because the ffmpeg tool cannot encode
// RLE. Key frames are coded whole; the frames between them as deltas that touch only the
// pixels that changed, so a delta decoded on the wrong picture shows.

#include "ClipPictures.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace kinovaly::test {

struct RleClip {
  int Width = 30;
  int Height = 22;
  std::vector<std::array<std::uint8_t, 3>> Palette; // blue, green, red
  std::vector<std::vector<std::uint8_t>> Frames;    // colour indexes, rows top-down
  int KeyInterval = 3;       // frame k is a key frame when k % KeyInterval == 0
  std::set<int> EmptyFrames; // written as chunks without data (dropped frames)
  std::uint32_t Start = 0;
  std::uint32_t Rate = 10;
  std::uint32_t Scale = 1;
  bool WriteIndex = true;
};

// Where the parts of a written file are, for tests that damage them.
struct RleAviFile {
  std::vector<std::uint8_t> Bytes;
  std::size_t StreamHeader = 0; // data of the "strh" chunk
  std::size_t StreamFormat = 0; // data of the "strf" chunk (the bitmap information header)
  std::size_t Movie = 0;        // the "movi" list type, which index offsets count from
  std::size_t FirstChunk = 0;   // the first "00dc" chunk
  std::size_t Index = 0;        // the "idx1" chunk, 0 when there is none
};

RleAviFile WriteRleAvi(const RleClip& clip);

// A clip of `frames` frames: the background changes at every key frame and a 4 x 4 square moves
// 4 pixels per frame. 32 colours.
RleClip MovingSquareClip(int frames);

// Frame k of a clip as the player should see it: a dropped frame shows the frame before it.
Picture ExpectedPicture(const RleClip& clip, int k);

} // namespace kinovaly::test
