/*
 * Turns a link text into an argument vector for xdg-open and hands it to the current program
 * starter. That starter lives in one static slot that ScopedProgramStarter swaps out and later
 * restores. The default starter searches PATH for the program, then forks twice so that the opener
 * is not a child this process must reap.
 */
#include "Shell.h"

#include "platform/core/AnsiText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace kinovaly {

namespace {

// The slot shared by OpenLink and the guards; it is initialised to the real starter on first use.
ProgramStarter& Starter() {
  static ProgramStarter starter = StartDetachedProgram;
  return starter;
}

// Only the text's letters are lowered, so `prefix` must already be lower case: "HTTP:x" matches
// "http:".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i]) {
      return false;
    }
  }
  return true;
}

// The program's path: as given when it names a path, else the first executable file of that
// name in a directory of PATH.
std::optional<std::string> FindProgram(const std::string& program) {
  // A name containing a slash is not checked here; execve in the grandchild is the only test.
  if (program.find('/') != std::string::npos) {
    return program;
  }
  const char* path = std::getenv("PATH");
  std::string_view directories = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!directories.empty()) {
    const std::size_t colon = directories.find(':');
    const std::string_view directory = directories.substr(0, colon);
    directories =
        colon == std::string_view::npos ? std::string_view() : directories.substr(colon + 1);
    // An empty component, as in "a::b", is skipped rather than taken as the current directory.
    if (directory.empty()) {
      continue;
    }
    const std::string candidate = std::string(directory) + "/" + program;
    struct stat status {};
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<std::vector<std::string>> LinkCommand(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      return std::nullopt;
    }
  }
  std::string link = AnsiToUtf8(text);
  if (StartsWithNoCase(link, "www.")) {
    link = "http://" + link;
  } else if (!StartsWithNoCase(link, "http:") && !StartsWithNoCase(link, "https:") &&
             !StartsWithNoCase(link, "mailto:")) {
    return std::nullopt;
  }
  return std::vector<std::string>{"xdg-open", link};
}

bool OpenLink(std::string_view text) {
  const std::optional<std::vector<std::string>> command = LinkCommand(text);
  if (!command) {
    std::fprintf(stderr, "Link: \"%.*s\" is no web or mail link; it is not opened\n",
                 static_cast<int>(text.size()), text.data());
    return false;
  }
  return Starter()(*command);
}

bool StartDetachedProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) {
    return false;
  }
  const std::optional<std::string> program = FindProgram(argv[0]);
  if (!program) {
    std::fprintf(stderr, "Link: %s is not installed\n", argv[0].c_str());
    return false;
  }
  // These point into `argv`'s strings, so they stay valid in the forked copies until execve.
  std::vector<char*> arguments;
  for (const std::string& argument : argv) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);
  // Two forks: the program becomes the child of the system, so this process never waits for
  // it and leaves no zombie behind. Between fork and exec only async-signal-safe calls.
  const pid_t child = fork();
  if (child < 0) {
    std::perror("Link: fork");
    return false;
  }
  if (child == 0) {
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      setsid();
      const int devNull = open("/dev/null", O_RDONLY);
      // When open returns 0, standard input was closed and is now /dev/null already.
      if (devNull > 0) {
        dup2(devNull, STDIN_FILENO);
      }
      close_range(3, ~0U, 0); // the display connection and other files are not the program's
      execve(program->c_str(), arguments.data(), environ);
      _exit(127);
    }
    // The middle child's exit code only tells whether the second fork worked; a failed exec is
    // never seen here.
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // True when the grandchild was forked. The opener may still fail to start.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The guard takes the current starter and puts its own in place. Nested guards must end in reverse
// order to restore the right one.
ScopedProgramStarter::ScopedProgramStarter(ProgramStarter starter)
    : previous_(std::exchange(Starter(), std::move(starter))) {}

ScopedProgramStarter::~ScopedProgramStarter() { Starter() = std::move(previous_); }

} // namespace kinovaly
