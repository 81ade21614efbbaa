#pragma once
// What the tool needs of the operating system beyond the port list and the serial library
// (link/SystemPorts.h): its arguments and console, whether standard error is a terminal, and the
// interrupt signals. One source file per system (PlatformLinux.cpp,
// PlatformWin.cpp); CMake picks it.
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli::platform {

// The command line without the program's name, in UTF-8 (Windows gives main() the ANSI code
// page's bytes: the wide command line is read instead).
std::vector<std::string> Arguments(int argc, char** argv);
// Makes the console show the UTF-8 that the tool writes (Windows); nothing elsewhere.
void SetUpConsole();

// Lets a save replace a read-only file that the user chose to replace (--force): Windows refuses
// to move a file over one with the read-only mark, which goes first. Nothing elsewhere, where
// the folder's permissions decide.
void AllowReplacing(const std::string& path);

// A file that the tool writes its trace to, created or emptied at the opening. On POSIX systems it
// never waits for long: a FIFO that nothing reads is refused at the opening, and a write that the
// reader does not take within kStallSeconds fails.
class OutputFile {
 public:
  static constexpr int kStallSeconds = 10;

  OutputFile() = default;
  ~OutputFile();  // closes a file still open, without a word
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Each false comes with the system's reason in reason.
  bool Open(const std::string& path, std::string& reason);
  bool Write(std::string_view bytes, std::string& reason);
  // The last write may fail only here (a full disk, a network file system).
  bool Close(std::string& reason);

 private:
  std::intptr_t handle_ = -1;  // the file descriptor, or the FILE* on Windows
};

// Standard output for a writer thread of its own (QueuedWriter), not through the C++ streams
// (whoever starts it flushes them first). A write waits as long as its reader takes nothing,
// until Finishing() is called from another thread: from then on, on POSIX systems, a reader that
// takes nothing for OutputFile::kStallSeconds ends the write, which fails with the reason.
class StdoutWriter {
 public:
  StdoutWriter();
  ~StdoutWriter();
  StdoutWriter(const StdoutWriter&) = delete;
  StdoutWriter& operator=(const StdoutWriter&) = delete;

  bool Write(std::string_view bytes, std::string& reason);
  void Finishing();

 private:
  std::intptr_t wake_ = -1;  // an eventfd that ends a write's wait for ever (Linux)
  std::atomic<bool> finishing_{false};
};

// Flushes standard output and closes it: the last chance for the report's end to be lost (a
// full disk, a network file system). False with the system's reason.
bool CloseStdout(std::string& reason);

bool StderrIsTerminal();
bool StdoutIsTerminal();
// From now on an interrupt or terminate signal (Ctrl+C, Ctrl+Break, the console closing on
// Windows) only sets a flag that Interrupted() reads, so that every port is closed before the
// program ends. A closed pipe on the output no longer ends the program either.
void CatchInterrupts();
// Threads made from now on get a stack of kThreadStackBytes: a run works on each port in a thread
// of its own, up to 255 at once, and a port's work needs little stack. (Linux: the system's
// default of 8 MiB a thread costs page-table work that slows a run over many ports; Windows
// commits a thread's stack as it grows, and nothing is changed.)
constexpr size_t kThreadStackBytes = 256 * 1024;
void UseSmallThreadStacks();
bool Interrupted();
// From now on an interrupt also writes to fd (an event loop's wake descriptor; -1: none), so that
// a loop that sleeps in the system sees it at once. Nothing on Windows, where no loop runs.
void WakeOnInterrupt(int fd);

}  // namespace cli::platform
