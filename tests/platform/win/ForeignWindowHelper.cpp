// Another program's window for the window tests: maps a window of the given size, position
// and background colour (0xRRGGBB), prints its id in decimal on one line and keeps it until
// the process is ended.
//
//   foreign_window_helper WIDTH HEIGHT X Y COLOUR

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT X Y COLOUR\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  const auto width = static_cast<unsigned>(std::atoi(argv[1]));
  const auto height = static_cast<unsigned>(std::atoi(argv[2]));
  const unsigned long colour = std::strtoul(argv[5], nullptr, 16);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), std::atoi(argv[3]),
                                            std::atoi(argv[4]), width, height, 0, 0, colour);
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  XMapWindow(display, window);
  for (;;) { // wait until it shows
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      break;
    }
  }
  XSync(display, False);
  std::printf("%lu\n", window);
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}
