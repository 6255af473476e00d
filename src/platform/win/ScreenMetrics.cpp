#include "ScreenMetrics.h"

namespace kinovaly {

namespace {

struct ScreenSize {
  int width = DefaultScreenWidth;
  int height = DefaultScreenHeight;
};

ScreenSize& PrimaryScreen() {
  static ScreenSize size;
  return size;
}

} // namespace

int GetSystemMetrics(int index) {
  switch (index) {
  case SM_CXSCREEN: return PrimaryScreen().width;
  case SM_CYSCREEN: return PrimaryScreen().height;
  default: return 0;
  }
}

void SetPrimaryScreenSize(int width, int height) { PrimaryScreen() = {width, height}; }

} // namespace kinovaly
