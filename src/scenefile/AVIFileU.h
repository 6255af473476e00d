#pragma once
// AVI clips of frames: a clip from the scene file is stored as a temporary file, opened with the
// AVI file library, and shown frame by frame as device bitmaps. When the clip restarts it can
// start its sound track on the scene's media player, which plays a second temporary copy of the
// clip (the player opens its files by name, one at a time).
//
// Temporary names are the tick count in decimal, TempTag and either the clip's bare file name
// or ".avi" for the sound copy, in the private temporary directory. A name that a living clip
// still uses is never taken over: creating it counts as failed and the tick count + 1 is tried,
// once.

#include "platform/avifile/AVIFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kinovaly {

class Bitmap;
class Stream;
class TMediaPlayer;

// What creating a clip object raises when the AVI file library cannot be used.
inline constexpr std::string_view AVILibraryMissingMessage =
    "The Windows AVI library has not found. Please check the file avifil32.dll.";

// Bytes of the delivered bitmap kept as the frame header: the information header and the
// largest colour table.
inline constexpr std::size_t AVIFrameHeaderSize = 1068;

// The access to one AVI file: its first video stream and the frame reader on it.
class TAVIObject {
public:
  // Raises Exception with AVILibraryMissingMessage when the library is not available.
  TAVIObject();
  virtual ~TAVIObject();
  TAVIObject(const TAVIObject&) = delete;
  TAVIObject& operator=(const TAVIObject&) = delete;

  std::int32_t FrameCount = 0;       // stream length minus stream start of the video stream
  std::int32_t FirstFrame = 0;       // number of the video stream's first frame
  std::int32_t FramesPerSecond = 0;  // rate / scale rounded half to even; 20 for scale 0
  std::int32_t AudioStreamCount = 0; // audio streams in the file
  // The start of the bitmap fetched last (zero-filled past its end when it was shorter).
  std::array<std::uint8_t, AVIFrameHeaderSize> FrameHeader{};

protected:
  std::optional<AVIFrameReader> frameReader_; // on the video stream; none without one
};

// One clip of a frame.
class TAVIImage : public TAVIObject {
public:
  // Raises as TAVIObject does. ClipStartTick starts at the creation time.
  TAVIImage();
  // Runs CloseClip.
  ~TAVIImage() override;

  // Reads a clip record (bare file name as a short string, int32 length n, n bytes of AVI file)
  // at the stream's position, stores the clip as a temporary file and opens it. Nothing follows
  // the length when n <= 0. A clip that cannot be stored or opened leaves the clip without a
  // video stream and the stream at the record's end; nothing is raised for it.
  void LoadClip(Stream& stream);
  // Closes what is open, then opens the AVI file `name` (a path in the file system's encoding)
  // and its first video stream among the first 100 streams; makes the sound copy when the file
  // has audio. Never raises: on any failure the clip has no video stream.
  void OpenFile(const std::string& name);
  // Replaces the image of `bitmap` with frame n as a device bitmap (its logical palette stays).
  // The fetch after frame 1 restarts the clip: ClipStartTick becomes now and an attached player
  // starts AudioCopy once, then is detached. A request at or past the end fetches frame 1 and
  // sets Wrapped; one before the first frame fetches the first frame. False without a video
  // stream or when the frame cannot be delivered (CurrentFrame is then 0).
  bool GetFrame(std::int32_t n, Bitmap& bitmap);
  // GetFrame(CurrentFrame + 1, bitmap).
  bool NextFrame(Bitmap& bitmap);
  // Returns Wrapped and clears it.
  bool TakeWrapped();
  // Releases the library objects and deletes the temporary files of the clip.
  void CloseClip();
  bool HasVideoStream() const { return frameReader_.has_value(); }

  std::string FileName;          // the AVI file being read
  bool OwnsTempFile = false;     // FileName is a temporary file that CloseClip deletes
  std::string AudioCopy;         // the sound copy; empty when the clip has no audio
  std::int32_t CurrentFrame = 0; // the frame fetched last; 0 at creation and after a failure
  std::uint32_t ClipStartTick;   // tick count when the clip last started
  bool Wrapped = false;          // a request ran past the last frame
  TMediaPlayer* AttachedPlayer = nullptr; // starts the sound at the next restart; not owned

private:
  // OpenFile's steps 2 to 5; raises on any failure.
  void OpenStreams();
  void MakeAudioCopy();

  std::optional<AVILibrarySession> session_;
  std::optional<AVIFile> file_;
};

} // namespace kinovaly
