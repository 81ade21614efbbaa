/*
 * Runs a program as a child through posix_spawn and gives it /dev/null as standard input. Its
 * standard error goes to a file in the object's temporary folder, and so does its standard output
 * unless StdoutTo gave a descriptor first. Wait polls until the child ends, while Signal and the
 * destructor reach it by its pid. Out and Err read the files back at any time, even while the
 * child runs.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// Gives an empty string when the file cannot be opened, because streaming a buffer that was never
// opened writes nothing.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Kills and reaps a child that Wait has not collected, so a test leaves neither a running program
// nor a zombie behind.
ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
  // argv points into argStore's strings, so argStore must outlive the posix_spawn call; the
  // program's path becomes argv[0].
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStore;
  // Copies the test's environment but drops each variable whose name env sets, then appends env's
  // pairs. For example, with PATH in env the inherited PATH is skipped and only env's value
  // reaches the child.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (env.count(entry.substr(0, entry.find('='))) == 0) envStore.push_back(entry);
  }
  for (const auto& v : env) envStore.push_back(v.first + "=" + v.second);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Each Start truncates both files, so Out and Err show only the latest child.
  const std::string out = dir_.path() + "out", err = dir_.path() + "err";
  if (stdoutFd_ >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd_, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // program is used as a path and PATH is not searched. On failure posix_spawn returns an error
  // number and pid_ is reset to -1, so Running reports false.
  const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) pid_ = -1;
  return failed == 0;
}

// Polls every 5 ms with WNOHANG. Past the deadline it kills and reaps the child. Either way pid_
// ends at -1, so Signal and the destructor then do nothing.
int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  // A normal exit gives its code, 0 to 255, and a child ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

std::string ChildProcess::Out() const { return ReadAll(dir_.path() + "out"); }
std::string ChildProcess::Err() const { return ReadAll(dir_.path() + "err"); }
