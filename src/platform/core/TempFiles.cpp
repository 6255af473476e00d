/*
 * Finds and checks the per-user temporary directory, tracks the files the process made there and
 * turns scene-file names into paths inside it. TempFilePath calls TempDirectory for each path, so
 * a directory removed meanwhile is made again and every check runs again. MadeFiles is a
 * function-local static guarded by a mutex, and its destructor unlinks whatever is still
 * registered.
 */
#include "TempFiles.h"

#include "AnsiText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kinovaly {

namespace {

std::filesystem::path PrivateDirectoryPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only absolute values count; an empty or relative value falls through to the next choice.
  if (runtime != nullptr && runtime[0] == '/') {
    return std::filesystem::path(runtime) / "kinovaly";
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  return base / ("kinovaly-" + std::to_string(::getuid()));
}

// Every caller carries on without its temporary file (a sound or clip is left out), so the
// user hears why here, once for each reason rather than for every file.
[[noreturn]] void Refuse(const std::filesystem::path& dir, const std::string& reason) {
  const std::string message = "Temporary directory " + dir.string() + " is not usable: " + reason;
  // Only the last message is kept, so a warning is held back only while it repeats the one before;
  // reasons that alternate are each printed every time.
  static std::string lastWarning;
  if (message != lastWarning) {
    std::fprintf(stderr, "kinovaly: %s; sounds and clips that need a temporary file are left out\n",
                 message.c_str());
    lastWarning = message;
  }
  throw ETempDirectoryError(message);
}

// Lives until the static objects are destroyed at exit, and takes the remembered files with it.
class MadeFiles {
public:
  ~MadeFiles() {
    for (const std::filesystem::path& path : paths_) {
      ::unlink(path.c_str());
    }
  }
  void Add(const std::filesystem::path& path) {
    const std::lock_guard lock(mutex_);
    paths_.insert(path);
  }
  void Remove(const std::filesystem::path& path) {
    const std::lock_guard lock(mutex_);
    ::unlink(path.c_str());
    paths_.erase(path);
  }
  bool Contains(const std::filesystem::path& path) {
    const std::lock_guard lock(mutex_);
    return paths_.contains(path);
  }

private:
  std::mutex mutex_;
  std::set<std::filesystem::path> paths_;
};

MadeFiles& Made() {
  static MadeFiles files;
  return files;
}

} // namespace

void RememberTempFile(const std::filesystem::path& path) { Made().Add(path); }

void RemoveTempFile(const std::filesystem::path& path) { Made().Remove(path); }

bool IsRememberedTempFile(const std::filesystem::path& path) { return Made().Contains(path); }

std::filesystem::path TempDirectory() {
  const std::filesystem::path dir = PrivateDirectoryPath();
  // EEXIST is accepted, and the checks below decide whether the existing entry may be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    Refuse(dir, std::strerror(errno));
  }
  struct stat info {};
  // lstat, not stat, so a symbolic link at the path is seen as a link and fails the directory
  // check.
  if (::lstat(dir.c_str(), &info) != 0) {
    Refuse(dir, std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode)) {
    Refuse(dir, "it is not a directory");
  }
  if (info.st_uid != ::getuid()) {
    Refuse(dir, "it belongs to another user");
  }
  if ((info.st_mode & 077) != 0) {
    Refuse(dir, "other users have access to it");
  }
  return dir;
}

const std::string& TempTag() {
  static const std::string tag = std::string("(QX_temporary)") + "_SS";
  return tag;
}

std::string BareFileName(std::string_view name) {
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  // The drive prefix is stripped after the directory parts, so both C:\sounds\a.wav and C:a.wav
  // become a.wav.
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  std::string bare;
  bare.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept, because they are ANSI characters that TempFilePath converts
    // afterwards.
    if (byte >= 0x20 && byte != 0x7F) {
      bare += c;
    }
  }
  if (bare.empty() || bare == "." || bare == "..") {
    return std::string(SafeFallbackName);
  }
  return bare;
}

std::filesystem::path TempFilePath(std::string_view ansiName) {
  return TempDirectory() / AnsiToUtf8(BareFileName(ansiName));
}

} // namespace kinovaly
