#pragma once
// The settings store on disk: one text file per user, read without a lock (it is only ever
// replaced whole, so a reader sees the old file or the new one) and changed under an exclusive
// advisory lock, so that two players (a preview and a settings dialog) never lose each other's
// writes. A change is written to a temporary file beside the store, flushed and renamed over it.
//
// A file that was read and found damaged (broken syntax, not a regular file, larger than
// MaxRegistryFileSize) counts as empty for reading, with a warning on standard error. It is
// never overwritten: the next change first moves it aside as "<file>.bad" (or .bad.1, .bad.2,
// ... when that exists) and says so on standard error. A file that cannot be read at all (too
// many open files, an I/O error, no permission) also reads as empty, but a change then fails
// and leaves it as it is: the failure may pass, and the file may be good.
//
// A change either happens whole or leaves the store as it was: one whose result would exceed
// MaxRegistryFileSize is refused. A writer killed mid-write leaves its temporary file
// ("<file>.tmp-XXXXXX"); the next writer removes it under the lock.

#include "RegistryDocument.h"

#include "platform/core/Errors.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace kinovaly {

// A registry operation that failed: a key that cannot be opened for writing, a value of the
// wrong type, a store that cannot be written.
class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

inline constexpr std::int64_t MaxRegistryFileSize = 1 << 20;

// $XDG_CONFIG_HOME/kinovaly/registry, with ~/.config when that variable is unset or relative.
std::filesystem::path RegistryFilePath();

// The store as it is now; empty when the file is missing or cannot be trusted.
RegistryDocument LoadRegistry(const std::filesystem::path& file);

// Applies `change` to the current store under the lock and writes the result when `change`
// returns true. Raises ERegistryException when the store cannot be written; the file is then
// as it was.
void UpdateRegistry(const std::filesystem::path& file,
                    const std::function<bool(RegistryDocument&)>& change);

} // namespace kinovaly
