#pragma once
// The process's own driver of the media control interface: devices that play sound files on
// the sound output, or render them wherever the SoundOpener it is given puts them.
//
//   "WaveAudio"  RIFF WAVE files, decoded with FFmpeg
//   "Sequencer"  standard MIDI files, also in a RIFF RMID wrapper
//   "AVIVideo"   the sound track of an AVI file, decoded with FFmpeg; the video is not shown
//   no type      chosen by the file's extension: wav, mid/midi/rmi, avi, and also mp3 and ogg
//
// The other names of the platform's device table stand for hardware this machine does not
// have: opening them fails. Devices need a file (MCI_OPEN_ELEMENT). Device ids are the lowest
// free ones from 1. Positions and lengths are in milliseconds, or in tracks, minutes, seconds
// and frames after MCI_SET with MCI_FORMAT_TMSF (the whole file is track 1). Only the
// commands and flags of Mci.h are known; any other flag is MCIERR_UNSUPPORTED_FUNCTION.

#include "Mci.h"
#include "MciSound.h"

#include <map>
#include <memory>

namespace kinovaly {

class AudioOutput;

class AudioMciDriver : public MciDriver {
public:
  // Devices on the sound output.
  AudioMciDriver();
  // Devices that `open` makes.
  explicit AudioMciDriver(SoundOpener open);
  ~AudioMciDriver() override;

  MciError SendCommand(MciDeviceId device, std::uint32_t command, std::uint32_t flags,
                       MciParams params) override;

private:
  struct Device {
    std::unique_ptr<MciSound> Sound;
    std::uint32_t TimeFormat = MCI_FORMAT_MILLISECONDS;
  };

  void Open(std::uint32_t flags, MciOpenParams* params);
  void Play(Device& device, std::uint32_t flags);
  void Status(Device& device, std::uint32_t flags, MciStatusParams* params);
  void Set(Device& device, std::uint32_t flags, const MciSetParams* params);
  Device& Find(MciDeviceId id);
  MciDeviceId FreeId() const;

  std::unique_ptr<AudioOutput> output_; // outlives the devices; none for devices of an opener
  SoundOpener open_;
  std::map<MciDeviceId, Device> devices_;
};

} // namespace kinovaly
