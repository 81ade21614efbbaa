// Where the program keeps its text files: beside the executable (portable) or in the user's
// folder (installed), and the first start's copy of the starting files.
#include "config/RunPlaces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string Get(const fs::path& file) {
  std::stringstream s;
  s << std::ifstream(file, std::ios::binary).rdbuf();
  return s.str();
}

// Root may write into any folder, so there a folder counts as read-only by its mode alone.
bool Writable(const std::string& dir) {
  struct stat st {};
  if (geteuid() == 0) return ::stat(dir.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
  return FolderWritable(dir);
}

TEST(RunPlaces, ChoiceOfMode) {
  TempDir dir;
  const std::string exe = dir.path() + "usr/bin/";
  const std::string home = dir.path() + "home/user";
  const std::string installedDefaults = dir.path() + "usr/share/tesmar/";
  const std::string installedManual = dir.path() + "usr/share/doc/tesmar/";
  const struct {
    const char* what;
    bool typeList, writable;
    std::string configHome, home;
    bool portable;
    std::string filesDir;
  } cases[] = {
      {"writable folder with Type.ini", true, true, "", home, true, exe},
      {"read-only folder with Type.ini", true, false, "", home, false, home + "/.config/tesmar/"},
      {"folder without Type.ini", false, true, "", home, false, home + "/.config/tesmar/"},
      {"XDG_CONFIG_HOME set", false, true, dir.path() + "cfg", home, false,
       dir.path() + "cfg/tesmar/"},
      {"XDG_CONFIG_HOME set, ending in /", false, true, dir.path() + "cfg/", home, false,
       dir.path() + "cfg/tesmar/"},
      {"XDG_CONFIG_HOME relative", false, true, "cfg", home, false, home + "/.config/tesmar/"},
      {"XDG_CONFIG_HOME set, portable all the same", true, true, dir.path() + "cfg", home, true,
       exe},
      {"no home at all", false, true, "", "", false, exe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(exe);
    fs::permissions(exe, fs::perms::owner_all);
    fs::remove(exe + "Type.ini");
    if (c.typeList) Put(exe + "Type.ini", "Type=A\r\nSelType=A\r\n");
    if (!c.writable) fs::permissions(exe, fs::perms::owner_read | fs::perms::owner_exec);

    const RunPlaces places = ChooseRunPlaces({exe, c.configHome, c.home, Writable});
    EXPECT_EQ(places.portable, c.portable);
    EXPECT_EQ(places.filesDir, c.filesDir);
    EXPECT_EQ(places.manualDir, c.portable ? exe : installedManual);
    EXPECT_EQ(places.defaultsDir, c.portable ? "" : installedDefaults);
  }
  fs::permissions(exe, fs::perms::owner_all);
}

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

TEST(RunPlaces, FirstStartCopiesOnlyMissingFilesAndNeverOverwrites) {
  TempDir dir;
  const fs::path defaults = dir.path() + "share/tesmar";
  Put(defaults / "Type.ini", "Type=A\r\n");
  Put(defaults / "Tesmar.ini", "SerialPortBaud=9600\r\n");
  Put(defaults / "Company.ini", "Company=X\r\n");
  fs::create_directories(defaults / "sub");  // only files are starting files
  const fs::path files = dir.path() + "home/.config/tesmar";  // not there yet
  Put(files / "Tesmar.ini", "SerialPortBaud=4800\r\n");       // the user's saved settings
  fs::remove(files / "Type.ini");

  EXPECT_EQ(CopyStartingFiles(defaults.string() + "/", files.string() + "/"), 2);
  EXPECT_EQ(Get(files / "Tesmar.ini"), "SerialPortBaud=4800\r\n");
  EXPECT_EQ(Get(files / "Type.ini"), "Type=A\r\n");
  EXPECT_EQ(Get(files / "Company.ini"), "Company=X\r\n");
  EXPECT_FALSE(fs::exists(files / "sub"));

  // The next start copies nothing; a file the user removed comes back; nothing else is left.
  Put(files / "Type.ini", "Type=B\r\n");
  EXPECT_EQ(CopyStartingFiles(defaults.string() + "/", files.string() + "/"), 0);
  EXPECT_EQ(Get(files / "Type.ini"), "Type=B\r\n");
  fs::remove(files / "Company.ini");
  EXPECT_EQ(CopyStartingFiles(defaults.string() + "/", files.string() + "/"), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(files), fs::directory_iterator()), 3);

  // No defaults folder (a broken install): nothing is copied, nothing breaks.
  EXPECT_EQ(CopyStartingFiles(dir.path() + "nowhere/", files.string() + "/"), 0);
}

}  // namespace
