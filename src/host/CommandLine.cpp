#include "CommandLine.h"

#include "utils.h"

#include <filesystem>
#include <system_error>

namespace kinovaly {

namespace {

constexpr std::string_view SaverOption = "--saver";

// The extension of a path, from the last '.' of its file name on, dot included.
std::string_view Extension(std::string_view path) {
  return path.substr(StripExtension(path).size());
}

} // namespace

std::string RunningExecutablePath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::canonical("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

void TakeCommandLine(std::span<const std::string> arguments) {
  std::string saverFile;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] != SaverOption) {
      rest.push_back(arguments[i]);
      continue;
    }
    if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
      throw ECommandLineError("--saver needs the name of a saver file");
    }
    saverFile = arguments[++i];
  }
  HostState& host = Host();
  if (saverFile.empty()) {
    host.OwnPath = RunningExecutablePath();
  } else {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(saverFile, error);
    host.OwnPath = error ? saverFile : absolute.string();
  }
  host.Arguments = std::move(rest);
}

void ClassifyCommandLine() {
  HostState& host = Host();
  host.RunMode = UpperShortString(Extension(host.OwnPath)) == ".EXE" ? rmDemo : rmConfig;
  if (host.Arguments.empty() || host.Arguments.front().size() < 2) {
    return;
  }
  // Only the first two characters count: "/c:1234" is "/C".
  const std::string sw = UpperShortString(std::string_view(host.Arguments.front()).substr(0, 2));
  if (sw == "/S" || sw == "-S") {
    host.RunMode = rmSaver;
  }
  if (sw == "/P" || sw == "-P") {
    host.RunMode = rmPreview;
  }
  if (sw == "/C" || sw == "-C") {
    host.RunMode = rmConfig;
  }
  if (sw == "PR") {
    host.RunMode = rmConfigNoSave;
  }
  if (sw == "/A" || sw == "-A") {
    host.RunMode = rmChangePassword;
  }
  if (sw == "SP") {
    host.RunMode = rmFullScreenTest;
  }
}

} // namespace kinovaly
