/*
 * Compares the checksum stored in the saver file with one computed over it, unless the settings
 * record an earlier pass. On a mismatch it asks the user whether to go on.
 */
#include "SelfCheck.h"

#include "ScrSaver.h"
#include "Settings.h"
#include "utils.h"

#include "platform/core/Errors.h"
#include "platform/core/FileStream.h"
#include "platform/win/MessageBox.h"
#include "scenefile/SaverChecksum.h"

#include <optional>

namespace kinovaly {

namespace {

// Only an open failure becomes an empty result, so SelfCheck can report it with the path; other
// exceptions pass through.
std::optional<FileStream> OpenSaverFile(const std::string& path) {
  try {
    return FileStream::OpenRead(path);
  } catch (const EFOpenError&) {
    return std::nullopt;
  }
}

} // namespace

bool SelfCheck() {
  if (SettingsSayFileChecked()) {
    return true;
  }
  const std::string& ownPath = Host().OwnPath;
  std::optional<FileStream> file = OpenSaverFile(ownPath);
  if (!file) {
    MessageBox(0, "Cannot open " + ownPath + " file.", "Error", MB_ICONERROR | MB_OK);
    return false;
  }
  const std::optional<std::uint32_t> computed = ComputeSaverChecksum(*file);
  const std::optional<std::uint32_t> stored = StoredSaverChecksum(*file);
  // If either checksum is missing, the check fails, so a file that is too short or cannot be read
  // leads to the question.
  if (computed && stored && *computed == *stored) {
    return true;
  }
  const std::string text = "File " + ExtractFileName(ownPath) + " is corrupted. \r" +
                           "Probably you have not completed file downloading or some errors "
                           "occured during the download process.\r\r" +
                           "Do you want to proceed anyway?";
  // MB_DEFBUTTON2 makes No the default button, so pressing Enter returns false.
  return MessageBox(0, text, "Error", MB_ICONERROR | MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

} // namespace kinovaly
