#include "config/RunPlaces.h"

#include <filesystem>

#include "config/ExeDir.h"
#include "config/FileNames.h"
#include "config/Paths.h"
#include "config/StartingFiles.h"
#include "config/UserDirs.h"

namespace fs = std::filesystem;

namespace {

// Where the install puts the starting files and the manual, seen from the executable's folder;
// the build sets both from its install folders, so that an installed tree may be moved whole.
#ifndef TESMAR_DATA_FROM_BIN
#define TESMAR_DATA_FROM_BIN "../share/tesmar"
#endif
#ifndef TESMAR_DOC_FROM_BIN
#define TESMAR_DOC_FROM_BIN "../share/doc/tesmar"
#endif

// Paths are UTF-8: u8path() and u8string() keep them so on Windows too.
std::string Beside(const std::string& exeDir, const char* relative) {
  fs::path dir = (fs::u8path(exeDir) / relative).lexically_normal();
  return cfg::WithSeparator(dir.make_preferred().u8string());
}

}  // namespace

RunEnvironment CurrentRunEnvironment() {
  RunEnvironment env;
  env.exeDir = GetExeDir();
  env.configHome = cfg::ConfigHomeSetting();
  env.home = cfg::HomeDir();
  env.writable = FolderWritable;
  env.stateHome = cfg::StateHomeSetting();
  return env;
}

RunPlaces ChooseRunPlaces(const RunEnvironment& env) {
  RunPlaces places;
  const auto writable = env.writable ? env.writable : FolderWritable;
  if (IsRegularFile(env.exeDir + cfg::kTypeListFile) && writable(env.exeDir)) {
    places.filesDir = places.manualDir = env.exeDir;
    return places;
  }
  places.portable = false;
  places.filesDir = cfg::UserDir(env.configHome.c_str(), env.home, cfg::kConfigFallback);
  // With no home folder at all there is no user's folder: the files are looked for beside the
  // executable, and start-up reports those it cannot read.
  if (places.filesDir.empty()) places.filesDir = env.exeDir;
  places.defaultsDir = Beside(env.exeDir, TESMAR_DATA_FROM_BIN);
  places.manualDir = Beside(env.exeDir, TESMAR_DOC_FROM_BIN);
  const std::string stateDir = cfg::UserDir(env.stateHome.c_str(), env.home, cfg::kStateFallback);
  if (!stateDir.empty()) places.startingRecord = stateDir + "starting-files";
  return places;
}

RunPlaces SetUpRunPlaces() {
  RunPlaces places = ChooseRunPlaces(CurrentRunEnvironment());
  if (!places.portable)
    CopyStartingFiles(places.defaultsDir, places.filesDir, places.startingRecord);
  return places;
}
