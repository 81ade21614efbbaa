// The starting files in the user's folder of an installed program: copied where missing, brought
// up to date by an upgrade while the user never changed them, never replaced once the user did.
#include "config/StartingFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const char kV1[] = "Search=0\r\nHead=170 85\r\nFreqStart=433\r\n";
const char kV2[] = "Search=0\r\nHead=170 85\r\nFreqStart=410\r\n";  // a corrected profile
const char kV3[] = "Search=1\r\nHead=170 85\r\nFreqStart=410\r\n";
const char kEdited[] = "Search=0\r\nHead=170 85\r\nFreqStart=433\r\nPowerEnd=20\r\n";

// The installed starting files, the user's folder and the state folder of one user.
struct Install {
  TempDir dir;
  const fs::path defaults = fs::u8path(dir.path() + "share/tesmar");
  const fs::path files = fs::u8path(dir.path() + "config/tesmar");  // made by the first start
  const std::string record = dir.path() + "state/tesmar/starting-files";

  Install() { fs::create_directories(defaults); }
  void Ship(const std::string& name, const std::string& bytes) { Put(defaults / name, bytes); }
  int Start(const std::string& recordFile) {
    return CopyStartingFiles(defaults.u8string() + "/", files.u8string() + "/", recordFile);
  }
  int Start() { return Start(record); }

  static void Put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string Get(const fs::path& file) {
    std::stringstream s;
    s << std::ifstream(file, std::ios::binary).rdbuf();
    return s.str();
  }
};

TEST(StartingFiles, UpgradesReachCopiesTheUserNeverChangedAndNoOther) {
  enum class Copy { Unchanged, Edited, Deleted };
  const struct {
    const char* what;
    Copy copy;
    bool shippedChanged;
    int written;
    const char* after;
  } cases[] = {
      {"unchanged, shipped unchanged", Copy::Unchanged, false, 0, kV1},
      {"unchanged, shipped changed", Copy::Unchanged, true, 1, kV2},
      {"edited, shipped unchanged", Copy::Edited, false, 0, kEdited},
      {"edited, shipped changed", Copy::Edited, true, 0, kEdited},
      {"deleted, shipped unchanged", Copy::Deleted, false, 1, kV1},
      {"deleted, shipped changed", Copy::Deleted, true, 1, kV2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Install install;
    install.Ship("ORV-T433.ini", kV1);
    install.Ship("Type.ini", "Type=ORV-T433\r\nSelType=ORV-T433\r\n");
    ASSERT_EQ(install.Start(), 2);  // the first start
    const fs::path copy = install.files / "ORV-T433.ini";
    ASSERT_EQ(Install::Get(copy), kV1);

    if (c.copy == Copy::Edited) Install::Put(copy, kEdited);
    if (c.copy == Copy::Deleted) fs::remove(copy);
    if (c.shippedChanged) install.Ship("ORV-T433.ini", kV2);
    EXPECT_EQ(install.Start(), c.written);
    EXPECT_EQ(Install::Get(copy), c.after);
    EXPECT_EQ(Install::Get(install.files / "Type.ini"), "Type=ORV-T433\r\nSelType=ORV-T433\r\n");

    // The next upgrade: a copy the program wrote is still the program's; an edit stays the
    // user's.
    install.Ship("ORV-T433.ini", kV3);
    EXPECT_EQ(install.Start(), c.copy == Copy::Edited ? 0 : 1);
    EXPECT_EQ(Install::Get(copy), c.copy == Copy::Edited ? kEdited : kV3);
  }
}

TEST(StartingFiles, FilesOfUnknownOriginAreKeptUntilTheyHoldTheInstalledVersion) {
  // Copied before anything was recorded (or the record was lost): whether the user changed a
  // file is not known, so it is kept; one that equals the installed version is recorded.
  Install install;
  install.Ship("A.ini", kV1);
  install.Ship("B.ini", kV1);
  fs::create_directories(install.files);
  Install::Put(install.files / "A.ini", kV1);
  Install::Put(install.files / "B.ini", kEdited);
  EXPECT_EQ(install.Start(), 0);
  install.Ship("A.ini", kV2);
  install.Ship("B.ini", kV2);
  EXPECT_EQ(install.Start(), 1);
  EXPECT_EQ(Install::Get(install.files / "A.ini"), kV2);
  EXPECT_EQ(Install::Get(install.files / "B.ini"), kEdited);

  // A damaged record names no file: every file is kept.
  Install::Put(install.record, "0123 A.ini\n\xff\xfe\nnot a record\n");
  install.Ship("A.ini", kV3);
  EXPECT_EQ(install.Start(), 0);
  EXPECT_EQ(Install::Get(install.files / "A.ini"), kV2);

  // Without a record at all (no state folder), missing files are still copied.
  Install bare;
  bare.Ship("A.ini", kV1);
  EXPECT_EQ(bare.Start(std::string()), 1);
  bare.Ship("A.ini", kV2);
  EXPECT_EQ(bare.Start(std::string()), 0);
  EXPECT_EQ(Install::Get(bare.files / "A.ini"), kV1);
}

TEST(StartingFiles, WhatIsNoPlainFileIsLeftAlone) {
  Install install;
  install.Ship("A.ini", kV1);
  install.Ship("B.ini", kV1);
  fs::create_directories(install.defaults / "sub");  // only files are starting files
  fs::create_directories(install.files / "A.ini");   // a folder where a file should be
  EXPECT_EQ(install.Start(), 1);
  EXPECT_TRUE(fs::is_directory(install.files / "A.ini"));
  EXPECT_FALSE(fs::exists(install.files / "sub"));

  // A copy that the user replaced by a link to a file of the same bytes stays a link.
  std::error_code ec;
  fs::rename(install.files / "B.ini", install.dir.path() + "mine.ini");
  fs::create_symlink(install.dir.path() + "mine.ini", install.files / "B.ini", ec);
  if (!ec) {
    install.Ship("B.ini", kV2);
    EXPECT_EQ(install.Start(), 0);
    EXPECT_TRUE(fs::is_symlink(install.files / "B.ini"));
    EXPECT_EQ(Install::Get(install.dir.path() + "mine.ini"), kV1);
  }

  // No installed files at all (a broken install): nothing is copied, nothing breaks.
  EXPECT_EQ(CopyStartingFiles(install.dir.path() + "nowhere/", install.files.u8string() + "/",
                              install.record),
            0);
}

}  // namespace
