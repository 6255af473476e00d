/*
 * Writes each command down as one line of text, then answers it from the tables a test sets.
 * Answer checks in order that the device is open (unless the command is an open), whether a result
 * has been forced for the command, and then the bookkeeping of that command.
 */
#include "RecordingMci.h"

#include <cstdio>

namespace kinovaly {

namespace {

std::string CommandName(std::uint32_t command) {
  switch (command) {
  case MCI_OPEN: return "MCI_OPEN";
  case MCI_CLOSE: return "MCI_CLOSE";
  case MCI_PLAY: return "MCI_PLAY";
  case MCI_SEEK: return "MCI_SEEK";
  case MCI_STOP: return "MCI_STOP";
  case MCI_SET: return "MCI_SET";
  case MCI_STATUS: return "MCI_STATUS";
  // Any other command is shown by its decimal number.
  default: return "command " + std::to_string(command);
  }
}

std::string Quoted(const char* text) {
  if (text == nullptr) {
    return "null";
  }
  std::string quoted(1, '\'');
  quoted += text;
  quoted += '\'';
  return quoted;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  // Pads to at least four hex digits, e.g. 0x2202.
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string Fields(const MciGenericParams&) { return {}; }
std::string Fields(const MciOpenParams& p) {
  return " type=" + Quoted(p.DeviceType) + " element=" + Quoted(p.ElementName);
}
std::string Fields(const MciPlayParams& p) {
  return " from=" + std::to_string(p.From) + " to=" + std::to_string(p.To);
}
std::string Fields(const MciSeekParams& p) { return " to=" + std::to_string(p.To); }
std::string Fields(const MciStatusParams& p) { return " item=" + std::to_string(p.Item); }
std::string Fields(const MciSetParams& p) { return " format=" + std::to_string(p.TimeFormat); }

struct ParamsText {
  std::string operator()(std::monostate) const { return " params=null"; }
  // Takes every pointer alternative of MciParams; a null pointer prints as monostate does, and the
  // overload of Fields is chosen by the type of the block.
  template <class T> std::string operator()(const T* p) const {
    return p == nullptr ? " params=null" : " callback=" + std::to_string(p->Callback) + Fields(*p);
  }
};

std::string DescribeMciCommand(MciDeviceId device, std::uint32_t command, std::uint32_t flags,
                               const MciParams& params) {
  return CommandName(command) + " device=" + std::to_string(device) + " flags=" + Hex(flags) +
         std::visit(ParamsText{}, params);
}

} // namespace

MciError RecordingMciDriver::SendCommand(MciDeviceId device, std::uint32_t command,
                                         std::uint32_t flags, MciParams params) {
  log_.push_back(DescribeMciCommand(device, command, flags, params));
  return Answer(device, command, params);
}

MciError RecordingMciDriver::Answer(MciDeviceId device, std::uint32_t command,
                                    const MciParams& params) {
  // A command to a device that was never opened or is already closed fails here, before any forced
  // result applies.
  if (command != MCI_OPEN && open_.count(device) == 0) {
    return MCIERR_INVALID_DEVICE_ID;
  }
  // A stored result of 0 counts as no override, so SetResult(command, 0) brings back the normal
  // answer.
  if (const auto result = results_.find(command); result != results_.end() && result->second != 0) {
    return result->second;
  }
  switch (command) {
  case MCI_OPEN:
    if (auto* open = ParamBlock<MciOpenParams>(params)) {
      // Ids count up from 1 and are never reused, even after a close.
      open->DeviceId = nextId_++;
      open_.insert(open->DeviceId);
      return 0;
    }
    return MCIERR_NULL_PARAMETER_BLOCK;
  case MCI_CLOSE: open_.erase(device); return 0;
  case MCI_STATUS:
    if (auto* status = ParamBlock<MciStatusParams>(params)) {
      // operator[] adds 0 for an item never set, so that item reports 0.
      status->Return = status_[status->Item];
      return 0;
    }
    return MCIERR_NULL_PARAMETER_BLOCK;
  // Play, seek, stop, set and any other command succeed without doing anything.
  default: return 0;
  }
}

} // namespace kinovaly
