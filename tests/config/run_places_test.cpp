// Where the program keeps its text files: beside the executable (portable) or in the user's
// folder (installed), with the record of the starting files copied in the user's state folder.
#include "config/RunPlaces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Missing parent folders are made first, so a case can put a file at any depth.
void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Root may write into any folder, so there a folder counts as read-only by its mode alone.
bool Writable(const std::string& dir) {
  struct stat st {};
  // For root only the owner's write bit counts, and a folder that cannot be examined counts as not
  // writable.
  if (geteuid() == 0) return ::stat(dir.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
  return FolderWritable(dir);
}

// Portable mode needs both Type.ini and a writable executable folder; otherwise files go to an
// absolute XDG_CONFIG_HOME plus "tesmar/" (a relative one is ignored), else to the home's .config;
// with neither, files stay beside the executable, but not portably and with no record.
TEST(RunPlaces, ChoiceOfMode) {
  TempDir dir;
  const std::string exe = dir.path() + "usr/bin/";
  const std::string home = dir.path() + "home/user";
  const std::string installedDefaults = dir.path() + "usr/share/tesmar/";
  const std::string installedManual = dir.path() + "usr/share/doc/tesmar/";
  const std::string record = home + "/.local/state/tesmar/starting-files";
  const struct {
    const char* what;
    bool typeList, writable;
    std::string configHome, home;
    bool portable;
    std::string filesDir;
    std::string stateHome, startingRecord;
  } cases[] = {
      {"writable folder with Type.ini", true, true, "", home, true, exe, "", ""},
      {"read-only folder with Type.ini", true, false, "", home, false, home + "/.config/tesmar/",
       "", record},
      {"folder without Type.ini", false, true, "", home, false, home + "/.config/tesmar/", "",
       record},
      {"XDG_CONFIG_HOME set", false, true, dir.path() + "cfg", home, false,
       dir.path() + "cfg/tesmar/", "", record},
      {"XDG_CONFIG_HOME set, ending in /", false, true, dir.path() + "cfg/", home, false,
       dir.path() + "cfg/tesmar/", "", record},
      {"XDG_CONFIG_HOME relative", false, true, "cfg", home, false, home + "/.config/tesmar/", "",
       record},
      {"XDG_CONFIG_HOME set, portable all the same", true, true, dir.path() + "cfg", home, true,
       exe, "", ""},
      {"XDG_STATE_HOME set", false, true, "", home, false, home + "/.config/tesmar/",
       dir.path() + "state", dir.path() + "state/tesmar/starting-files"},
      {"no home at all", false, true, "", "", false, exe, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(exe);
    // Write permission is restored before the file is removed or put, since the case before may
    // have left the folder read-only.
    fs::permissions(exe, fs::perms::owner_all);
    fs::remove(exe + "Type.ini");
    if (c.typeList) Put(exe + "Type.ini", "Type=A\r\nSelType=A\r\n");
    if (!c.writable) fs::permissions(exe, fs::perms::owner_read | fs::perms::owner_exec);

    // The Writable above is passed in as the test of a folder, so a run as root still sees the
    // read-only case.
    const RunPlaces places = ChooseRunPlaces({exe, c.configHome, c.home, Writable, c.stateHome});
    EXPECT_EQ(places.portable, c.portable);
    EXPECT_EQ(places.filesDir, c.filesDir);
    // When installed, the manual and defaults folders are found from the executable's folder:
    // "usr/bin/" leads to "usr/share/doc/tesmar/" and "usr/share/tesmar/".
    EXPECT_EQ(places.manualDir, c.portable ? exe : installedManual);
    EXPECT_EQ(places.defaultsDir, c.portable ? "" : installedDefaults);
    EXPECT_EQ(places.startingRecord, c.startingRecord);
  }
  fs::permissions(exe, fs::perms::owner_all);
}

// FolderWritable must follow the folder's mode, which only an ordinary user sees, so the checks
// run as one.
TEST(RunPlaces, ReadOnlyFolderIsNotWritable) {
  TempDir dir;
  const std::string why = testplatform::RunAsOrdinaryUser([&] {
    EXPECT_TRUE(FolderWritable(dir.path()));
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(FolderWritable(dir.path()));
    fs::permissions(dir.path(), fs::perms::owner_all);
  }, dir.path());
  if (!why.empty()) GTEST_SKIP() << why;
}

}  // namespace
