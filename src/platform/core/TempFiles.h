#pragma once
// The system's temporary path is, here, a private per-user directory:
// $XDG_RUNTIME_DIR/kinovaly when that variable is set, else ($TMPDIR or /tmp)/kinovaly-<uid>.
// It is created with mode 0700; an existing one is used only when it is a real directory
// (not a link) owned by this user with no access for anyone else. Files in it are created
// exclusively and never through a symbolic link (FileStream::CreateExclusive).

#include "Errors.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kinovaly {

// The private directory could not be made or is not safe to use.
class ETempDirectoryError : public Exception {
public:
  using Exception::Exception;
};

// The private temporary directory, created when missing; raises ETempDirectoryError, and says
// why on standard error (once for each reason).
std::filesystem::path TempDirectory();

// The files that this process made in the temporary directory and has not removed yet. Whatever
// is still remembered when the process ends through exit() is removed then (Xlib, for one, ends
// the process that way when the display goes away), so that no copy of a sound or clip stays.
void RememberTempFile(const std::filesystem::path& path);
// Removes the file (one already gone is no error) and forgets it.
void RemoveTempFile(const std::filesystem::path& path);
// Whether the file is one of those remembered: a file that this process still uses.
bool IsRememberedTempFile(const std::filesystem::path& path);

// The tag in the name of every temporary file of the player; start-up removes leftovers
// that carry it.
const std::string& TempTag();

// Reduces a name taken from a file to a bare file name that is safe to put in a directory:
// drive letters and every directory part (after '\' or '/') are removed, control characters
// are dropped, and a name that ends up empty, "." or ".." becomes SafeFallbackName.
std::string BareFileName(std::string_view name);
inline constexpr std::string_view SafeFallbackName = "unnamed";

// The path of a file named by the scene file (ANSI text, any directory part) inside the
// temporary directory: BareFileName, converted to UTF-8 for the file system.
std::filesystem::path TempFilePath(std::string_view ansiName);

} // namespace kinovaly
