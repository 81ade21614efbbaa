/*
 * Linux start-up support: a display test from environment variables, and FcInit run on a thread
 * that Wait or the destructor joins.
 */
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <string>

#include "main/Start.h"
#include "res/Texts.h"

namespace start {

std::string NoDisplay() { return std::string(text::T(text::Id::NoDisplay)) + "\n"; }

namespace {

// An empty variable counts as unset, as a missing one does.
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
