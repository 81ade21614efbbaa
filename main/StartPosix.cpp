#include <fontconfig/fontconfig.h>

#include <cstdlib>

#include "main/Start.h"

namespace start {

const char kNoDisplay[] =
    "Tesmar: 无法打开图形显示，程序需要一个图形桌面 (X11 或 Wayland) 才能运行。\n"
    "Tesmar: cannot open a display; the program needs a graphical desktop (X11 or Wayland) to "
    "run.\n";

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool HasDisplay() {
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

FontWarmUp::FontWarmUp() : thread_([] { FcInit(); }) {}

}  // namespace start
