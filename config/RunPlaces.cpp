#include "config/RunPlaces.h"

#include <filesystem>

#include "config/ExeDir.h"
#include "config/FileNames.h"
#include "config/Paths.h"
#include "config/TextFile.h"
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
  return places;
}

int CopyStartingFiles(const std::string& defaultsDir, const std::string& filesDir) {
  std::error_code ec;
  fs::create_directories(fs::u8path(filesDir), ec);
  int copied = 0;
  const fs::path defaults = fs::u8path(defaultsDir);
  for (fs::directory_iterator it(defaults, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& from = it->path();
    std::string bytes;
    if (!it->is_regular_file() || !cfg::ReadSmallFile(from.u8string(), bytes)) continue;
    if (cfg::CreateFileOnce((fs::u8path(filesDir) / from.filename()).u8string(), bytes)) ++copied;
  }
  return copied;
}

RunPlaces SetUpRunPlaces() {
  RunPlaces places = ChooseRunPlaces(CurrentRunEnvironment());
  if (!places.portable) CopyStartingFiles(places.defaultsDir, places.filesDir);
  return places;
}
