#pragma once
// Our stand-in for the platform's AVI file library: open an AVI file by name, walk its streams,
// read each stream's header values, and fetch the frames of a video stream as packed
// device-independent bitmaps. FFmpeg demuxes and decodes behind it, so every codec FFmpeg knows
// plays; no FFmpeg type shows here.
//
// The calls map one to one onto the library's: AVIFileInit/AVIFileExit are the lifetime of an
// AVILibrarySession, AVIFileOpen is AVIFile::Open, AVIFileGetStream is AVIFile::GetStream,
// AVIStreamInfo/AVIStreamStart/AVIStreamLength are AVIStream's Info/Start/Length,
// AVIStreamGetFrameOpen is AVIStream::GetFrameOpen, AVIStreamGetFrame is AVIFrameReader::GetFrame,
// and the releases (AVIStreamGetFrameClose, AVIStreamRelease, AVIFileRelease) are destruction.
// Streams and frame readers keep the file's data alive, so they may be released in any order.
//
// Failures raise EAVIError. A missing stream index is not a failure: GetStream gives nothing.

#include "platform/core/Errors.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace kinovaly {

class EAVIError : public Exception {
public:
  using Exception::Exception;
};

constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

inline constexpr std::uint32_t streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');
inline constexpr std::uint32_t streamtypeAUDIO = MakeFourCC('a', 'u', 'd', 's');

// A stream's values exactly as its header in the file holds them (not reduced, not corrected):
// the frame rate is Rate / Scale, and Scale may be 0 in files written by broken software.
struct AVIStreamInfo {
  std::uint32_t Type = 0;    // streamtypeVIDEO, streamtypeAUDIO, ...
  std::uint32_t Handler = 0; // the codec's four-character code
  std::uint32_t Flags = 0;
  std::uint32_t Scale = 0;
  std::uint32_t Rate = 0;
  std::uint32_t Start = 0;  // number of the stream's first frame
  std::uint32_t Length = 0; // number of frames (samples for audio)
  std::uint32_t SampleSize = 0;
};

// Whether the library can be used: the FFmpeg backend is present and initialised. The binding
// happens once per process, on the first call.
bool AVIFileLibraryAvailable();

// Makes AVIFileLibraryAvailable answer `available` until the guard is destroyed (for tests of
// the path where the library is missing).
class ScopedAVIFileLibraryAvailability {
public:
  explicit ScopedAVIFileLibraryAvailability(bool available);
  ~ScopedAVIFileLibraryAvailability();
  ScopedAVIFileLibraryAvailability(const ScopedAVIFileLibraryAvailability&) = delete;
  ScopedAVIFileLibraryAvailability& operator=(const ScopedAVIFileLibraryAvailability&) = delete;

private:
  std::optional<bool> previous_;
};

// One use of the library, between its initialisation and its shutdown. Files can be opened
// only while a session exists. Raises EAVIError when the library is not available.
class AVILibrarySession {
public:
  AVILibrarySession();
  ~AVILibrarySession();
  AVILibrarySession(const AVILibrarySession&) = delete;
  AVILibrarySession& operator=(const AVILibrarySession&) = delete;
};

// How many sessions are open now.
int AVILibrarySessionCount();

class AVIStream;
class AVIFrameReader;

namespace avi_detail {
class Demuxer;
class FrameDecoder;
} // namespace avi_detail

// An open AVI file.
class AVIFile {
public:
  // Opens the file for reading; other processes may read and write it meanwhile. Raises
  // EAVIError when no session is open, the file cannot be read, or it is not an AVI file.
  static AVIFile Open(const std::filesystem::path& path);

  AVIFile(AVIFile&&) noexcept;
  AVIFile& operator=(AVIFile&&) noexcept;
  ~AVIFile();

  int StreamCount() const;
  // The stream with this index, of any type; nothing when there is none.
  std::optional<AVIStream> GetStream(int index) const;

private:
  struct Data;
  explicit AVIFile(std::shared_ptr<const Data> data);
  std::shared_ptr<const Data> data_;
};

// One stream of an open file.
class AVIStream {
public:
  const AVIStreamInfo& Info() const { return info_; }
  // The number of the first frame and the number of frames, as the stream header gives them.
  std::int32_t Start() const { return static_cast<std::int32_t>(info_.Start); }
  std::int32_t Length() const { return static_cast<std::int32_t>(info_.Length); }

  // A frame reader with the default output format. Raises EAVIError for a stream that is not
  // video or whose codec FFmpeg cannot decode.
  AVIFrameReader GetFrameOpen() const;

private:
  friend class AVIFile;
  AVIStream(std::shared_ptr<avi_detail::Demuxer> demuxer, int index, const AVIStreamInfo& info);

  std::shared_ptr<avi_detail::Demuxer> demuxer_;
  int index_;
  AVIStreamInfo info_;
};

// Size of the information header at the start of every bitmap GetFrame delivers.
inline constexpr std::size_t BitmapInfoHeaderSize = 40;

// Delivers the frames of a video stream.
class AVIFrameReader {
public:
  AVIFrameReader(AVIFrameReader&&) noexcept;
  AVIFrameReader& operator=(AVIFrameReader&&) noexcept;
  ~AVIFrameReader();

  // Frame n (Start() <= n < Start() + Length()) as a packed device-independent bitmap: the
  // 40-byte information header (biHeight positive, so rows run bottom-up), the colour table
  // (biClrUsed entries of 4 bytes: blue, green, red, 0), then the pixels, each row padded to 4
  // bytes. Palettised codecs give 8 bits per pixel with 256 colours; all others 24 bits per
  // pixel without a colour table. A frame without data of its own (a dropped frame) shows the
  // frame before it. The bytes stay valid until the next call or the reader's destruction.
  //
  // Frames fetched one after another are decoded one after another; any other request decodes
  // from the nearest key frame at or before n. Raises EAVIError when the frame cannot be
  // delivered.
  std::span<const std::uint8_t> GetFrame(std::int32_t n);

private:
  friend class AVIStream;
  explicit AVIFrameReader(std::unique_ptr<avi_detail::FrameDecoder> decoder);
  std::unique_ptr<avi_detail::FrameDecoder> decoder_;
};

} // namespace kinovaly
