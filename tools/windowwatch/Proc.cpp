/*
 * Starts and ends child processes, and reads a process's open descriptors and per-thread context
 * switches from /proc. Spawn returns a pid that Running, Reap and Stop then work on. Each pid must
 * be reaped once only, because a second waitpid on it fails.
 */
#include "Proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace watch {

pid_t Spawn(const std::vector<std::string>& command, int closeFd, int* output) {
  int pipeFds[2] = {-1, -1};
  // Both ends close on exec. dup2 gives standard output a copy without that flag, so only that
  // copy of the write end stays in the new program.
  if (output != nullptr && pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(closeFd);
    if (output != nullptr) dup2(pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // When exec fails, status 127 is what Reap returns for this child.
    _exit(127);
  }
  if (output != nullptr) {
    // Once the parent's write end is closed, ReadAll sees end of file as soon as the child exits.
    close(pipeFds[1]);
    *output = pipeFds[0];
  }
  return pid;
}

bool Running(pid_t pid) {
  int status = 0;
  // 0 means it still runs. Its pid means it ended and is now reaped. -1 (for example when already
  // reaped) also counts as not running.
  return waitpid(pid, &status, WNOHANG) == 0;
}

int Reap(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void Stop(pid_t pid) {
  constexpr int kPatienceMs = 5000;
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Polls every 10 ms, up to 500 times, before SIGKILL.
  for (int waited = 0; waited < kPatienceMs; waited += 10) {
    if (!Running(pid)) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  Reap(pid);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

bool Holds(pid_t pid, const std::string& device) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  bool held = false;
  while (dirent* entry = readdir(d)) {
    char target[PATH_MAX];
    const std::string link = dir + "/" + entry->d_name;
    // readlink does not terminate the text, so only its n bytes are compared.
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    // Matches only when the link's target is exactly the device path, not a path that starts with
    // it.
    if (n > 0 && device.compare(0, std::string::npos, target, static_cast<size_t>(n)) == 0) {
      held = true;
    }
  }
  closedir(d);
  return held;
}

namespace {

Switched SwitchesOf(const std::string& statusPath) {
  std::ifstream status(statusPath);
  std::string key;
  Switched switched;
  // Reads whitespace-separated tokens. A count is the token after its key.
  while (status >> key) {
    if (key == "voluntary_ctxt_switches:") status >> switched.voluntary;
    if (key == "nonvoluntary_ctxt_switches:") status >> switched.involuntary;
  }
  return switched;
}

}  // namespace

std::map<int, Switched> Switches(pid_t pid) {
  std::map<int, Switched> threads;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return threads;
  while (dirent* entry = readdir(d)) {
    // atoi gives 0 for "." and "..", so they are skipped.
    const int tid = std::atoi(entry->d_name);
    if (tid > 0) threads[tid] = SwitchesOf(dir + "/" + entry->d_name + "/status");
  }
  closedir(d);
  return threads;
}

std::string ThreadName(pid_t pid, int tid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace watch
