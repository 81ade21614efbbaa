// Where the program keeps its files on Windows: a folder it may write, the user's application
// data folder when installed, and the installed layout seen from the install folder, where the
// programs lie.
#include <windows.h>

#include <gtest/gtest.h>

#include "config/RunPlaces.h"
#include "config/UserDirs.h"
#include "tests/support/TempDir.h"

namespace {

TEST(RunPlacesWin, WritableFoldersAreFoundByTryingAndLeaveNothingBehind) {
  TempDir dir;
  EXPECT_TRUE(FolderWritable(dir.path()));
  EXPECT_EQ(dir.Count(), 0);
  EXPECT_FALSE(FolderWritable(dir.path() + "missing\\"));
  EXPECT_FALSE(IsRegularFile(dir.path()));
  EXPECT_FALSE(IsRegularFile(dir.path() + "Type.ini"));
}

TEST(RunPlacesWin, InstalledFilesLiveInTheRoamingApplicationData) {
  const auto readOnly = [](const std::string&) { return false; };
  const RunPlaces places = ChooseRunPlaces(
      {"C:\\Program Files\\Tesmar\\", "D:\\Roaming", "C:\\Users\\li", readOnly, "E:\\Local"});
  EXPECT_FALSE(places.portable);
  EXPECT_EQ(places.filesDir, "D:\\Roaming\\tesmar\\");
  // What was copied there is this machine's to remember.
  EXPECT_EQ(places.startingRecord, "E:\\Local\\tesmar\\starting-files");
  EXPECT_EQ(places.defaultsDir, "C:\\Program Files\\Tesmar\\share\\tesmar\\");
  EXPECT_EQ(places.manualDir, "C:\\Program Files\\Tesmar\\share\\doc\\tesmar\\");
  // Without %APPDATA% and %LOCALAPPDATA%, the folders below the home folder that Windows gives
  // them.
  const RunPlaces underHome = ChooseRunPlaces({"C:\\T\\", "", "C:\\Users\\li", readOnly, ""});
  EXPECT_EQ(underHome.filesDir, "C:\\Users\\li\\AppData\\Roaming\\tesmar\\");
  EXPECT_EQ(underHome.startingRecord, "C:\\Users\\li\\AppData\\Local\\tesmar\\starting-files");
  EXPECT_EQ(cfg::UserDir("relative", "C:\\Users\\li", cfg::kStateFallback),
            "C:\\Users\\li\\AppData\\Local\\tesmar\\");
}

TEST(RunPlacesWin, TheUsersFoldersComeFromTheEnvironment) {
  // Wine sets them as Windows does.
  EXPECT_FALSE(cfg::ConfigHomeSetting().empty());
  EXPECT_FALSE(cfg::StateHomeSetting().empty());
  EXPECT_FALSE(cfg::HomeDir().empty());
  EXPECT_EQ(cfg::UserConfigDir(), cfg::ConfigHomeSetting() + "\\tesmar\\");
}

}  // namespace
