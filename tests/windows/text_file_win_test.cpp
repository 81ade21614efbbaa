// The text files on Windows: the writer's lock, the rename that replaces a file, device names
// that are never opened, and UTF-8 paths that reach the file system as the same names.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/ExeDir.h"
#include "config/Paths.h"
#include "config/TextFile.h"
#include "config/Utf16.h"
#include "tests/support/TempDir.h"

namespace {

class TextFileWin : public ::testing::Test {
 protected:
  TempDir dir;
  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = dir.path() + name;
    std::ofstream(std::filesystem::u8path(path), std::ios::binary) << bytes;
    return path;
  }
  static std::string Get(const std::string& path) {
    std::string bytes;
    return cfg::ReadSmallFile(path, bytes) ? bytes : "(unreadable)";
  }
  static bool Exists(const std::string& path) {
    return GetFileAttributesW(cfg::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
};

// Another copy of the program in the middle of a save: it holds the temporary file's lock, the
// byte at 4 GiB, as every writer does. Closing the handle is its end, however it comes.
class LiveWriter {
 public:
  explicit LiveWriter(const std::string& path) {
    h_ = CreateFileW(
        cfg::Widen(cfg::TemporaryPathOf(path)).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, 0, nullptr);
    OVERLAPPED at{};
    at.OffsetHigh = 1;
    DWORD n = 0;
    locked_ = h_ != INVALID_HANDLE_VALUE &&
              LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) &&
              WriteFile(h_, "Serial", 6, &n, nullptr);
  }
  ~LiveWriter() { End(); }
  bool locked() const { return locked_; }
  void End() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
  bool locked_ = false;
};

TEST_F(TextFileWin, LeftoverOfADeadWriterGoesOneOfALiveWriterStays) {
  const std::string path = Put("Tesmar.ini", "old\r\n");
  const std::string temp = cfg::TemporaryPathOf(path);
  {
    LiveWriter live(path);
    ASSERT_TRUE(live.locked());
    cfg::RemoveStaleTemporary(path);
    EXPECT_TRUE(Exists(temp));
    int error = 0;
    EXPECT_FALSE(cfg::WriteFileAtomic(path, "new\r\n", &error));
    EXPECT_EQ(error, EWOULDBLOCK);
    EXPECT_EQ(cfg::SystemReason(error), "Resource temporarily unavailable");
    EXPECT_TRUE(Exists(temp));
    EXPECT_EQ(Get(path), "old\r\n");
  }
  ASSERT_TRUE(Exists(temp));  // the ended writer's leftover
  cfg::RemoveStaleTemporary(path);
  EXPECT_FALSE(Exists(temp));

  LiveWriter dead(path);
  dead.End();
  ASSERT_TRUE(cfg::WriteFileAtomic(path, "new\r\n"));  // takes the leftover over
  EXPECT_EQ(Get(path), "new\r\n");
  EXPECT_EQ(dir.Count(), 1);
}

TEST_F(TextFileWin, SavesReplaceWholeAndCreateOnceNeverReplaces) {
  const std::string path = dir.path() + "Type.ini";
  ASSERT_TRUE(cfg::WriteFileAtomic(path, "first\r\n"));   // no old file: moved into place
  ASSERT_TRUE(cfg::WriteFileAtomic(path, "second\r\n"));  // an old file: replaced
  EXPECT_EQ(Get(path), "second\r\n");
  int error = 0;
  EXPECT_FALSE(cfg::CreateFileOnce(path, "third\r\n", &error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_EQ(Get(path), "second\r\n");
  EXPECT_TRUE(cfg::CreateFileOnce(dir.path() + "Company.ini", "x"));
  EXPECT_FALSE(cfg::WriteFileAtomic(dir.path() + "no\\such\\folder\\t.ini", "x", &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(dir.Count(), 2);
}

TEST_F(TextFileWin, DeviceNamesAreNeverOpened) {
  for (const char* name :
       {"COM1.ini", "com9", "NUL", "nul.txt", "CON", "aux .ini", "LPT3.ini", "CONOUT$"}) {
    std::string bytes;
    int error = 0;
    EXPECT_FALSE(cfg::ReadSmallFile(dir.path() + name, bytes, &error)) << name;
    EXPECT_EQ(error, EINVAL) << name;
  }
  const std::string plain = Put("COM10.ini", "Head=1\r\n");  // no device of that name
  EXPECT_EQ(Get(plain), "Head=1\r\n");
  std::string bytes;
  int error = 0;
  EXPECT_FALSE(cfg::ReadSmallFile(dir.path(), bytes, &error));
  EXPECT_EQ(error, EISDIR);
}

TEST_F(TextFileWin, Utf8NamesAreTheSystemsWideNames) {
  // A module type named in Chinese names its profile: the UTF-8 of the program is the UTF-16 of
  // the file system, not the ANSI code page's bytes.
  const std::string path = dir.path() + "模块甲.ini";
  ASSERT_TRUE(cfg::WriteFileAtomic(path, "Search=1\r\n"));
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(cfg::Widen(dir.path() + "*.ini").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  EXPECT_EQ(std::wstring(found.cFileName), L"模块甲.ini");
  EXPECT_EQ(Get(path), "Search=1\r\n");
}

TEST(PathsWin, SeparatorsAndAbsolutePaths) {
  EXPECT_EQ(cfg::kPathSeparator, '\\');
  const struct {
    const char* path;
    bool absolute;
  } cases[] = {{"C:\\x", true},       {"c:/x", true}, {"\\\\server\\share", true},
               {"\\\\.\\COM3", true}, {"C:x", false}, {"\\x", false},
               {"x\\y", false},       {"", false}};
  for (const auto& c : cases) EXPECT_EQ(cfg::IsAbsolutePath(c.path), c.absolute) << c.path;
  EXPECT_EQ(cfg::TemporaryPathOf("C:\\a/b\\Tesmar.ini"), "C:\\a/b\\.Tesmar.ini.saving");
  EXPECT_EQ(cfg::WithSeparator("C:\\a"), "C:\\a\\");
  EXPECT_EQ(cfg::WithSeparator("C:/a/"), "C:/a/");
}

TEST(PathsWin, TheExecutablesFolder) {
  const std::string dir = GetExeDir();
  ASSERT_TRUE(cfg::IsAbsolutePath(dir)) << dir;
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_EQ(GetAppName(), "text_file_win_test");
  EXPECT_NE(GetFileAttributesW(cfg::Widen(dir + "text_file_win_test.exe").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ExeDirOr("D:\\files"), "D:\\files\\");
}

}  // namespace
