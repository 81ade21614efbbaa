/*
 * Runs the simulated module as a child process: Start spawns it with the links folder, name,
 * options and profile, then polls until its link appears. Stop signals the child and reaps it;
 * Unplug and the destructor end it through Stop, while Swap only signals. pid_ is -1 when no child
 * is known, so later Stops and Swaps do nothing.
 */
#include "tests/support/SimProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

extern char** environ;

SimProcess::~SimProcess() { Stop(SIGTERM); }

std::vector<std::string> SimProcess::JigOptions(const std::vector<std::string>& serials,
                                               const std::vector<std::string>& more) {
  // serials must not be empty: {"A", "B", "C"} gives --serial A --next-serials B,C, then more.
  std::vector<std::string> options{"--delay", "10", "--swap-gap", "300", "--serial", serials.front()};
  if (serials.size() > 1) {
    std::string next;
    for (size_t i = 1; i < serials.size(); ++i) next += (i > 1 ? "," : "") + serials[i];
    options.insert(options.end(), {"--next-serials", next});
  }
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

std::string SimProcess::BesideThisProgram(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read the bare name is kept, which posix_spawn takes relative to
  // the working folder.
  return ec ? name : (self.parent_path() / name).string();
}

bool SimProcess::Start(const std::string& program, const std::string& profile,
                       const std::string& linksDir, const std::string& name,
                       const std::vector<std::string>& options, std::chrono::milliseconds timeout) {
  std::vector<std::string> args{program, "--links-dir", linksDir, "--name", name};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(profile);
  std::vector<char*> argv;
  // argv points into args, which must outlive the spawn; the profile comes after every option.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The module's own messages would only clutter the test's output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (!logFile_.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
  }
  const int err = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    pid_ = -1;
    return false;
  }
  const std::filesystem::path link = std::filesystem::path(linksDir) / name;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    // Polls every 2 ms: the link's existence means success, while a child that already exited is
    // reaped and counts as failure.
    if (std::filesystem::exists(link, ec)) return true;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {  // it gave up
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // On timeout the child is ended and reaped so no module stays running.
  Stop(SIGTERM);
  return false;
}

void SimProcess::Unplug() { Stop(SIGUSR1); }

void SimProcess::Swap() {
  if (pid_ > 0) kill(pid_, SIGUSR2);
}

void SimProcess::Stop(int signal) {
  if (pid_ <= 0) return;
  kill(pid_, signal);
  int status;
  // Reaping the child here keeps it from lingering as a zombie.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}
