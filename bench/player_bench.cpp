// The player program on an X display of 1920 x 1080 that the benchmark starts itself (Xvfb,
// black root window), as a user starts it:
//
// - first picture: from the start of `kinovaly --saver FILE /s` until the screen shows the
//   scene's first picture (a pixel of it that is not black, as kinovaly-tool render draws the
//   first tick), against the time `kinovaly-tool info FILE` takes to load the same file with
//   its self-check; for the demo scene and for a 40 MB file of photographs. Runs alternate, so
//   both meet the same load of a busy machine; the medians are compared.
// - CPU: the share of one core (user and system time) the player takes over 30 s of the demo
//   at 20 ticks a second, against a scene without sprites at the same rate (the cost of the
//   timer loop and an empty tick).
//
// Every run of the player gets a fresh settings folder, so the self-check runs each time, and
// the same seed of the random generator as kinovaly-tool render, so that both draw the same.

#include "photo_saver.h"
#include "scratch_folder.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/PngReader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kinovaly {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;
constexpr int Runs = 7;
constexpr double FirstPictureTarget = 1.2; // against the info load
constexpr double DemoFirstPictureMs = 250; // from the start of the player
constexpr double CpuTarget = 0.03;         // of one core
constexpr auto CpuWindow = 30s;
constexpr const char* Seed = "7";
// How often the screen is looked at: often enough for the targets, rarely enough to leave the
// player and Xvfb the processor.
constexpr auto PollPeriod = 2ms;

// A program started beside the benchmark; killed when the object goes.
class Process {
public:
  // Descriptors without close-on-exec are inherited as they are.
  explicit Process(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ > 0) {
      Stop();
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether it still runs (it is not collected here, so its times stay readable).
  bool Running() const {
    siginfo_t info{};
    return pid_ > 0 &&
           ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }
  // Waits for the end; its exit status, -1 for a signal.
  int Wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Stop() {
    ::kill(pid_, SIGTERM);
    Wait();
  }
  // User and system time so far, in seconds.
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i >= 14) {
        ticks += std::stod(field); // utime and stime
      }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

private:
  pid_t pid_ = -1;
};

// Xvfb on a free display of its choosing, named in DISPLAY while it lives.
class VirtualDisplay {
public:
  VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) {
      return;
    }
    server_ = std::make_unique<Process>(std::vector<std::string>{
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
        std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24", "-br",
        "-nolisten", "tcp"});
    ::close(fds[1]);
    // The display number ends with a newline, which may come in a write of its own.
    std::string number;
    char c = 0;
    while (number.size() < 16 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
      return;
    }
    name_ = ":" + number;
    ::setenv("DISPLAY", name_.c_str(), 1);
    display_ = XOpenDisplay(nullptr);
  }
  ~VirtualDisplay() {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }
  bool Open() const { return display_ != nullptr; }
  TColor Pixel(int x, int y) const {
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    // The screen's 0xRRGGBB as 0x00BBGGRR.
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
  }

private:
  std::unique_ptr<Process> server_;
  std::string name_;
  Display* display_ = nullptr;
};

struct Probe {
  int X = 0, Y = 0;
  TColor Color = 0;
};

// A pixel of the first picture that the black screen does not already show, nearest the middle.
std::optional<Probe> FirstPictureProbe(const std::filesystem::path& saver,
                                       const std::filesystem::path& folder) {
  const auto png = folder / "first.png";
  Process render({KINOVALY_TOOL, "render", saver.string(), "--out", png.string(), "--size",
                  std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight), "--ticks", "1",
                  "--seed", Seed});
  if (render.Wait() != 0) {
    return std::nullopt;
  }
  const std::unique_ptr<Bitmap> picture = LoadPngFile(png);
  for (int distance = 0; distance < ScreenHeight / 2; distance += 7) {
    for (const int y : {ScreenHeight / 2 - distance, ScreenHeight / 2 + distance}) {
      for (int x = 0; x < ScreenWidth; x += 5) {
        if (picture->ColorAt(x, y) != 0) {
          return Probe{x, y, picture->ColorAt(x, y)};
        }
      }
    }
  }
  return std::nullopt;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The player with settings, temporary files and sound of its own.
std::vector<std::string> PlayerCommand(const std::filesystem::path& saver,
                                       const std::vector<std::string>& more) {
  std::vector<std::string> argv = {KINOVALY_PLAYER, "--saver", saver.string()};
  argv.insert(argv.end(), more.begin(), more.end());
  return argv;
}

void FreshSettings(const std::filesystem::path& folder, int run) {
  const auto config = folder / ("config-" + std::to_string(run));
  std::filesystem::create_directories(config);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

// Milliseconds until the probe's colour shows, or nothing when it did not within 20 s.
std::optional<double> FirstPictureMs(const VirtualDisplay& screen, const Probe& probe,
                                     const std::filesystem::path& saver) {
  const auto start = Clock::now();
  Process player(PlayerCommand(saver, {"/s"}));
  while (screen.Pixel(probe.X, probe.Y) != probe.Color) {
    if (Clock::now() - start > 20s) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(PollPeriod);
  }
  const double ms = MsSince(start);
  player.Stop();
  return ms;
}

double InfoMs(const std::filesystem::path& saver) {
  const auto start = Clock::now();
  Process info({KINOVALY_TOOL, "info", saver.string()});
  info.Wait();
  return MsSince(start);
}

struct Setting {
  std::unique_ptr<VirtualDisplay> Screen;
  std::unique_ptr<bench::ScratchFolder> Folder;
  std::filesystem::path Demo = KINOVALY_DEMO_SAVER;
  std::filesystem::path Photographs;
  std::filesystem::path Empty;
};

Setting& Shared() {
  static Setting setting = [] {
    Setting made;
    made.Screen = std::make_unique<VirtualDisplay>();
    made.Folder = std::make_unique<bench::ScratchFolder>();
    ::setenv("XDG_RUNTIME_DIR", made.Folder->Path().c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    ::setenv("KINOVALY_RANDOM_SEED", Seed, 1);
    ::unsetenv("XSCREENSAVER_WINDOW");
    made.Photographs = bench::MakePhotoSaver(made.Folder->Path()).File;
    SaverDescription empty;
    empty.Scene.BackgroundMode = 2;
    empty.Scene.BaseColor = 0x804020;
    const std::vector<std::uint8_t> file =
        BuildSaverFile(empty, std::span(reinterpret_cast<const std::uint8_t*>(PlayerStub.data()),
                                        PlayerStub.size()));
    made.Empty = made.Folder->Path() / "Empty.scr";
    WriteFileReplacing(made.Empty, file);
    return made;
  }();
  return setting;
}

void FirstPicture(benchmark::State& state, const std::filesystem::path& saver, bool isDemo) {
  Setting& setting = Shared();
  if (!setting.Screen->Open()) {
    state.SkipWithError("cannot start Xvfb");
    return;
  }
  const std::optional<Probe> probe = FirstPictureProbe(saver, setting.Folder->Path());
  if (!probe) {
    state.SkipWithError("kinovaly-tool render cannot draw the first picture");
    return;
  }
  std::vector<double> player, info;
  for (auto _ : state) {
    for (int run = 0; run < Runs; ++run) {
      FreshSettings(setting.Folder->Path(), run);
      const std::optional<double> ms = FirstPictureMs(*setting.Screen, *probe, saver);
      if (!ms) {
        state.SkipWithError("the first picture did not show");
        return;
      }
      player.push_back(*ms);
      info.push_back(InfoMs(saver));
    }
    state.SetIterationTime(Median(player) / 1000);
  }
  state.counters["first_picture_ms"] = Median(player);
  state.counters["info_ms"] = Median(info);
  state.counters["ratio"] = Median(player) / Median(info);
  state.counters["target"] = FirstPictureTarget;
  if (isDemo) {
    state.counters["target_ms"] = DemoFirstPictureMs;
  }
}

// The share of one core the player used over the window; nothing when it ended meanwhile.
std::optional<double> CpuShare(const std::filesystem::path& saver) {
  Process player(PlayerCommand(saver, {"--fps", "20", "/s"}));
  std::this_thread::sleep_for(3s); // past loading
  const double before = player.CpuSeconds();
  const auto start = Clock::now();
  std::this_thread::sleep_for(CpuWindow);
  const double used = player.CpuSeconds() - before;
  if (!player.Running()) {
    return std::nullopt;
  }
  return used / std::chrono::duration<double>(Clock::now() - start).count();
}

void CpuAt20TicksASecond(benchmark::State& state) {
  Setting& setting = Shared();
  if (!setting.Screen->Open()) {
    state.SkipWithError("cannot start Xvfb");
    return;
  }
  double demo = 0, empty = 0;
  for (auto _ : state) {
    FreshSettings(setting.Folder->Path(), 100);
    const std::optional<double> emptyShare = CpuShare(setting.Empty);
    const std::optional<double> demoShare = CpuShare(setting.Demo);
    if (!emptyShare || !demoShare) {
      state.SkipWithError("the player ended before the measurement did");
      return;
    }
    empty = *emptyShare;
    demo = *demoShare;
    state.SetIterationTime(std::chrono::duration<double>(CpuWindow).count());
  }
  state.counters["demo_cpu_pct"] = demo * 100;
  state.counters["empty_scene_cpu_pct"] = empty * 100;
  state.counters["ratio"] = empty > 0 ? demo / empty : 0;
  state.counters["target_pct"] = CpuTarget * 100;
}

const int registered = [] {
  benchmark::RegisterBenchmark(
      "FirstPicture/demo",
      [](benchmark::State& state) { FirstPicture(state, Shared().Demo, true); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      "FirstPicture/photographs_40MB",
      [](benchmark::State& state) { FirstPicture(state, Shared().Photographs, false); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Cpu/demo_1920x1080_20_ticks_a_second", CpuAt20TicksASecond)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  return 0;
}();

} // namespace
} // namespace kinovaly
