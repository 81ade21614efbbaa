// Bounded reads of the text files, and saves that leave no temporary files behind, also when a
// writer dies half-way or another copy of the program writes at the same moment.
#include "config/TextFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

namespace {

class TextFile : public ::testing::Test {
 protected:
  TempDir dir;
  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = dir.path() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Get(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
  }
  static bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
  }
};

TEST_F(TextFile, ReadsOnlyRegularFilesUpToTheLimit) {
  const std::string atLimit(cfg::kMaxFileBytes, 'x');
  const std::string fifo = dir.path() + "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    int error;  // 0: read
  } cases[] = {
      {Put("at", atLimit), 0},
      {Put("over", atLimit + "x"), EFBIG},
      {Put("empty", ""), 0},
      {dir.path() + "missing", ENOENT},
      {dir.path(), EISDIR},
      {fifo, EINVAL},  // refused without waiting for a writer
      {"/dev/null", EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string bytes = "old";
    int error = 0;
    EXPECT_EQ(cfg::ReadSmallFile(c.path, bytes, &error), c.error == 0);
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(bytes, Get(c.path));
    }
  }
}

TEST_F(TextFile, RefusesToWriteWhatCouldNotBeReadBack) {
  const std::string path = Put("t.ini", "old");
  int error = 0;
  EXPECT_FALSE(cfg::WriteFileAtomic(path, std::string(cfg::kMaxFileBytes + 1, 'x'), &error));
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(Get(path), "old");
  ASSERT_TRUE(cfg::WriteFileAtomic(path, std::string(cfg::kMaxFileBytes, 'x')));
  EXPECT_EQ(Get(path).size(), cfg::kMaxFileBytes);
  EXPECT_EQ(dir.Count(), 1);
}

// A folder whose new entries cannot be made durable (it cannot even be opened for the sync: no
// read permission) fails a save, and a first start's copy, before anything changes.
TEST_F(TextFile, AFolderThatCannotBeSyncedFailsWritesBeforeAnythingChanges) {
  const std::string path = Put("Tesmar.ini", "old\r\n");
  const std::string why = testplatform::RunAsOrdinaryUser([&] {
    ASSERT_EQ(chmod(dir.path().c_str(), 0300), 0);
    int saveError = 0, copyError = 0;
    EXPECT_FALSE(cfg::WriteFileAtomic(path, "new\r\n", &saveError));
    EXPECT_FALSE(cfg::CreateFileOnce(dir.path() + "Type.ini", "Type=A\r\n", &copyError));
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
    EXPECT_EQ(saveError, EACCES);
    EXPECT_EQ(copyError, EACCES);
    EXPECT_EQ(Get(path), "old\r\n");
    EXPECT_EQ(dir.Count(), 1);
  }, dir.path());
  if (!why.empty()) GTEST_SKIP() << why;
}

// Another process that is saving path: it holds the temporary file locked, as every writer does,
// and has written part of it. Kill() ends it the way a crash would, before its rename.
class ChildWriter {
 public:
  explicit ChildWriter(const std::string& path) {
    // Before the fork: the child makes system calls only.
    const std::string temp = cfg::TemporaryPathOf(path);
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(temp.c_str(), O_RDWR | O_CREAT, 0600);
      if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(fd, "Serial", 6) != 6) _exit(1);
      if (write(ready[1], "r", 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    started_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~ChildWriter() { Kill(); }
  bool started() const { return started_; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

TEST_F(TextFile, LeftoverOfADeadWriterGoesOneOfALiveWriterStays) {
  const std::string path = Put("Tesmar.ini", "old\r\n");
  const std::string temp = cfg::TemporaryPathOf(path);
  EXPECT_EQ(temp, dir.path() + ".Tesmar.ini.saving");
  {
    ChildWriter live(path);
    ASSERT_TRUE(live.started());
    cfg::RemoveStaleTemporary(path);
    EXPECT_TRUE(Exists(temp));  // still being written
    int error = 0;
    EXPECT_FALSE(cfg::WriteFileAtomic(path, "new\r\n", &error));  // the other copy is saving
    EXPECT_EQ(error, EWOULDBLOCK);
    EXPECT_TRUE(Exists(temp));
    live.Kill();  // dies before its rename
  }
  EXPECT_EQ(Get(path), "old\r\n");
  ASSERT_TRUE(Exists(temp));  // the interrupted save's leftover
  cfg::RemoveStaleTemporary(path);
  EXPECT_FALSE(Exists(temp));
  EXPECT_EQ(Get(path), "old\r\n");

  // The next save takes a dead writer's leftover over and leaves nothing else behind.
  ChildWriter dead(path);
  ASSERT_TRUE(dead.started());
  dead.Kill();
  ASSERT_TRUE(cfg::WriteFileAtomic(path, "new\r\n"));
  EXPECT_EQ(Get(path), "new\r\n");
  EXPECT_EQ(dir.Count(), 1);
  cfg::RemoveStaleTemporary(path);  // nothing to do: nothing changes
  EXPECT_EQ(Get(path), "new\r\n");
}

TEST_F(TextFile, ACleanerLeavesWhatIsNoFileOfOurs) {
  const std::string path = Put("Type.ini", "Type=A\r\n");
  const std::string temp = cfg::TemporaryPathOf(path);
  ASSERT_EQ(symlink(path.c_str(), temp.c_str()), 0);  // never followed
  cfg::RemoveStaleTemporary(path);
  EXPECT_TRUE(Exists(temp));
  int error = 0;
  EXPECT_FALSE(cfg::WriteFileAtomic(path, "x", &error));
  EXPECT_EQ(Get(path), "Type=A\r\n");
}

TEST(FailureDetail, NamesTheFullPathAndTheSystemsReason) {
  EXPECT_EQ(cfg::SystemReason(EACCES), "Permission denied");
  EXPECT_EQ(cfg::SystemReason(ENOSPC), "No space left on device");
  EXPECT_EQ(cfg::FailureDetail("/a/b/../Tesmar.ini", ENOSPC),
            "/a/Tesmar.ini\nNo space left on device");
  const std::string relative = cfg::FailureDetail("x/Type.ini", EACCES);
  EXPECT_EQ(relative.front(), '/');
  EXPECT_NE(relative.find("/x/Type.ini\nPermission denied"), std::string::npos);
}

}  // namespace
