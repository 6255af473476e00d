#pragma once
// TMediaPlayer: the scene's window-less player of sound files over the media control
// interface. It opens one file at a time on a chosen device type (or the one the file's
// extension names), plays it in the background and is polled for its mode. Every failure of
// open, close, play or stop sets the sticky Failed flag, which silences the playlist for the
// rest of the run; the interface's errors are never shown.

#include <cstdint>
#include <string>

namespace kinovaly {

// Device modes: the interface's mode minus 524, taken as a byte.
enum TMPModes : std::uint8_t {
  mpNotReady = 0,
  mpStopped = 1,
  mpPlaying = 2,
  mpRecording = 3,
  mpSeeking = 4,
  mpPaused = 5,
  mpOpen = 6,
};

// Device type names by DeviceType; index 0 gives none, so the extension decides.
inline constexpr const char* MediaDeviceTypes[] = {
    "",        "AVIVideo", "CDAudio",   "DAT", "DigitalVideo", "MMMovie",   "Other",
    "Overlay", "Scanner",  "Sequencer", "VCR", "Videodisc",    "WaveAudio",
};

class TMediaPlayer {
public:
  TMediaPlayer() = default;
  TMediaPlayer(const TMediaPlayer&) = delete;
  TMediaPlayer& operator=(const TMediaPlayer&) = delete;
  // Closes the open device; its result is ignored.
  virtual ~TMediaPlayer();

  void SetDeviceType(std::uint8_t deviceType) { DeviceType = deviceType; }

  // Closes the open device, then opens FileName on the device of DeviceType. Devices that
  // report in tracks (CD audio, video discs) are switched to the tracks-minutes-seconds-frames
  // time format.
  void Open();
  // Nothing when no device is open.
  void Close();
  // Plays from the current position without waiting; when AutoRewind is set and the sound
  // stands at its end, it is sought to its start first.
  void Play();
  void Stop();
  void Rewind();

  std::uint32_t GetLength();
  std::uint32_t GetPosition();
  // mpNotReady when the status command fails, e.g. when nothing is open.
  TMPModes GetMode();

  bool IsOpen = false;
  std::uint16_t DeviceId = 0; // 0 = no device
  // Index into MediaDeviceTypes; only the low 7 bits select the entry, and any non-zero
  // value sends a device type with the open command.
  std::uint8_t DeviceType = 0;
  std::uint32_t LastError = 0; // result of the last command that keeps it; 0 = success
  std::string FileName;        // the file to open
  bool AutoRewind = true;
  bool Failed = false; // set by a failing open, close, play or stop; never cleared

private:
  std::uint32_t Status(std::uint32_t item);
  // Records the result of a command that sets Failed when it fails.
  void Record(std::uint32_t result);
};

} // namespace kinovaly
