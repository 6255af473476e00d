#include "RegistryStore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kinovaly {

namespace {

std::string SystemError(int error) { return std::strerror(error); }

// A file descriptor that closes itself.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes now and reports whether the close succeeded (it can report a failed write).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

private:
  int fd_;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// What the file on disk holds. A damaged file was read and found unusable; an unreadable one
// could not be read at all, which may pass (too many open files, an I/O error), so it is never
// moved aside.
struct StoreFile {
  enum class State { Missing, Good, Damaged, Unreadable } FileState = State::Missing;
  RegistryDocument Document;
  std::string Problem; // why the file is damaged or unreadable
};

StoreFile Untrusted(StoreFile::State state, std::string problem) {
  StoreFile file;
  file.FileState = state;
  file.Problem = std::move(problem);
  return file;
}

StoreFile Unreadable(int error) {
  return Untrusted(StoreFile::State::Unreadable, "it cannot be read: " + SystemError(error));
}

StoreFile Damaged(std::string problem) {
  return Untrusted(StoreFile::State::Damaged, std::move(problem));
}

StoreFile TooLarge() {
  return Damaged("it is larger than " + std::to_string(MaxRegistryFileSize) + " bytes");
}

StoreFile ReadStoreFile(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO put in the store's place cannot make the open wait forever.
  const Descriptor fd(OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK));
  if (!fd.Valid()) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return {}; // no store yet
    }
    // A socket cannot be opened at all; it is no more a store than a directory is.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      return Damaged("it is not a regular file");
    }
    return Unreadable(error);
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    return Unreadable(errno);
  }
  if (!S_ISREG(info.st_mode)) {
    return Damaged("it is not a regular file");
  }
  if (info.st_size > MaxRegistryFileSize) {
    return TooLarge();
  }
  // Read one byte more than the limit, in case the file grew since fstat.
  std::string text(static_cast<std::size_t>(MaxRegistryFileSize) + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t n = ::read(fd.Get(), text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return Unreadable(errno);
    }
    if (n == 0) {
      break;
    }
    size += static_cast<std::size_t>(n);
  }
  if (size > static_cast<std::size_t>(MaxRegistryFileSize)) {
    return TooLarge();
  }
  text.resize(size);
  std::string problem;
  std::optional<RegistryDocument> document = RegistryDocument::Parse(text, &problem);
  if (!document) {
    return Damaged("it is damaged (" + problem + ")");
  }
  StoreFile file;
  file.FileState = StoreFile::State::Good;
  file.Document = std::move(*document);
  return file;
}

void Warn(const std::string& message) {
  // The same complaint once per process is enough: every start reads the store several times.
  static std::string lastMessage;
  if (message != lastMessage) {
    std::fprintf(stderr, "kinovaly: %s\n", message.c_str());
    lastMessage = message;
  }
}

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& why) {
  throw ERegistryException("Cannot write the settings file " + file.string() + ": " + why);
}

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what, int error) {
  Fail(file, what + ": " + SystemError(error));
}

void MakeDirectories(const std::filesystem::path& file) {
  const std::filesystem::path dir = file.parent_path();
  std::error_code error;
  std::filesystem::create_directories(dir.parent_path(), error);
  if (::mkdir(dir.c_str(), 0700) != 0) {
    if (errno != EEXIST) {
      Fail(file, "cannot create " + dir.string(), errno);
    }
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      Fail(file, dir.string() + " is not a folder");
    }
  }
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
  return file.parent_path() / (file.filename().string() + suffix);
}

// Moves an untrusted store out of the way under a name that is not taken yet.
void MoveAside(const std::filesystem::path& file, const std::string& problem) {
  for (int number = 0; number < 100; ++number) {
    const std::filesystem::path aside =
        WithSuffix(file, number == 0 ? ".bad" : ".bad." + std::to_string(number));
    struct stat info {};
    if (::lstat(aside.c_str(), &info) == 0) {
      continue; // an earlier damaged file, kept as well
    }
    if (::rename(file.c_str(), aside.c_str()) != 0) {
      Fail(file, "cannot move the untrusted file aside", errno);
    }
    std::fprintf(stderr,
                 "kinovaly: the settings file %s was not used because %s; it is kept as %s\n",
                 file.c_str(), problem.c_str(), aside.c_str());
    return;
  }
  Fail(file, "too many untrusted files are kept beside it", EEXIST);
}

void WriteAll(int fd, const std::string& text, const std::filesystem::path& file) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      Fail(file, "cannot write the new contents", n < 0 ? errno : EIO);
    }
    done += static_cast<std::size_t>(n);
  }
}

// A temporary file beside the store is named "<store>.tmp-" and six letters or digits.
constexpr std::string_view TemporaryInfix = ".tmp-";
constexpr std::string_view TemporaryTemplate = "XXXXXX";

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + TemporaryTemplate.size() || !name.starts_with(prefix)) {
    return false;
  }
  name.remove_prefix(prefix.size());
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the temporary files of writers that were killed before they could rename or remove
// them. Only a writer that holds the lock may call this: no other writer is then mid-write.
void RemoveLeftoverTemporaries(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + std::string(TemporaryInfix);
  std::error_code error;
  for (std::filesystem::directory_iterator entry(file.parent_path(), error), end;
       !error && entry != end; entry.increment(error)) {
    if (IsTemporaryName(entry->path().filename().string(), prefix) &&
        entry->is_regular_file(error)) {
      ::unlink(entry->path().c_str());
    }
  }
}

// Replaces the file with `text`: a temporary file in the same directory, flushed to the disk,
// renamed over the old one, and the directory flushed so that the rename itself lasts.
void ReplaceFile(const std::filesystem::path& file, const std::string& text) {
  std::string pattern =
      WithSuffix(file, std::string(TemporaryInfix) + std::string(TemporaryTemplate)).string();
  const int rawFd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (rawFd < 0) {
    Fail(file, "cannot create a temporary file", errno);
  }
  Descriptor fd(rawFd);
  try {
    WriteAll(fd.Get(), text, file);
    if (::fsync(fd.Get()) != 0) {
      Fail(file, "cannot flush the new contents", errno);
    }
    if (!fd.Close()) {
      Fail(file, "cannot close the new contents", errno);
    }
    if (::rename(pattern.c_str(), file.c_str()) != 0) {
      Fail(file, "cannot replace the old file", errno);
    }
  } catch (...) {
    ::unlink(pattern.c_str());
    throw;
  }
  const Descriptor dir(OpenRetrying(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY));
  if (dir.Valid()) {
    ::fsync(dir.Get());
  }
}

} // namespace

std::filesystem::path RegistryFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    return std::filesystem::path(config) / "kinovaly" / "registry";
  }
  std::string home;
  if (const char* variable = std::getenv("HOME"); variable != nullptr && variable[0] == '/') {
    home = variable;
  } else {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
      home = found->pw_dir;
    }
  }
  if (home.empty()) {
    return {}; // nowhere to keep settings: reads find nothing, writes fail
  }
  return std::filesystem::path(home) / ".config" / "kinovaly" / "registry";
}

RegistryDocument LoadRegistry(const std::filesystem::path& file) {
  if (file.empty()) {
    return {};
  }
  StoreFile stored = ReadStoreFile(file);
  if (stored.FileState == StoreFile::State::Damaged ||
      stored.FileState == StoreFile::State::Unreadable) {
    Warn("the settings file " + file.string() + " is not used because " + stored.Problem);
  }
  return std::move(stored.Document);
}

void UpdateRegistry(const std::filesystem::path& file,
                    const std::function<bool(RegistryDocument&)>& change) {
  if (file.empty()) {
    throw ERegistryException("Cannot write the settings: no home directory is known");
  }
  MakeDirectories(file);
  const std::filesystem::path lockPath = WithSuffix(file, ".lock");
  const Descriptor lock(OpenRetrying(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600));
  if (!lock.Valid()) {
    Fail(file, "cannot open " + lockPath.string(), errno);
  }
  int locked = -1;
  do {
    locked = ::flock(lock.Get(), LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    Fail(file, "cannot lock " + lockPath.string(), errno);
  }
  // The lock is released when its descriptor closes.
  StoreFile stored = ReadStoreFile(file);
  if (stored.FileState == StoreFile::State::Unreadable) {
    Fail(file, stored.Problem); // perhaps for a moment only: the file stays as it is
  }
  RemoveLeftoverTemporaries(file);
  if (!change(stored.Document)) {
    return;
  }
  const std::string text = stored.Document.Format();
  if (text.size() > static_cast<std::size_t>(MaxRegistryFileSize)) {
    Fail(file, "the settings would take " + std::to_string(text.size()) +
                   " bytes, more than the limit of " + std::to_string(MaxRegistryFileSize));
  }
  if (stored.FileState == StoreFile::State::Damaged) {
    MoveAside(file, stored.Problem);
  }
  ReplaceFile(file, text);
}

} // namespace kinovaly
