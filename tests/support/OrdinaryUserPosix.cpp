#include "tests/support/OrdinaryUser.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace testplatform {

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCannotGiveUpRights = 100;  // the child's exit status when it stayed root

// Gives folder and everything in it to the user nobody; links themselves, never their targets.
void GiveAway(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (lchown(folder.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "cannot give away " << folder;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (lchown(it->path().c_str(), kNobody, kNobody) != 0)
      ADD_FAILURE() << "cannot give away " << it->path();
}

// Gives up root's rights in this (child) process; false when they stay.
bool BecomeNobody() {
  // The supplementary groups go first: root's own groups would still open root's files.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
         geteuid() != 0;
}

}  // namespace

bool RunCommandAsOrdinaryUser(const std::string& command, const std::string& folder) {
  if (geteuid() != 0) return std::system(command.c_str()) == 0;
  if (!folder.empty()) GiveAway(folder);
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!BecomeNobody()) _exit(kCannotGiveUpRights);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string RunAsOrdinaryUser(const std::function<void()>& body, const std::string& folder) {
  if (geteuid() != 0) {
    body();
    return {};
  }
  if (!folder.empty()) GiveAway(folder);
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return "no child process could be started";
  if (child == 0) {
    if (!BecomeNobody()) _exit(kCannotGiveUpRights);
    body();
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);  // no exit handlers: they are the parent's
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    ADD_FAILURE() << "the test's child process did not end normally";
    return {};
  }
  if (WEXITSTATUS(status) == kCannotGiveUpRights) return "root's rights cannot be given up here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed as the user nobody (see above)";
  return {};
}

}  // namespace testplatform
