/*
 * Windows side of the platform layer: it switches the console's output code page to UTF-8 and sets
 * it back at exit, turns console control events into an interrupt flag, clears a file's read-only
 * attribute before it is replaced, and writes files and standard output with a flush after each
 * write. Failures come back as a reason text built from errno. An OutputFile keeps its FILE* as an
 * integer handle, with -1 meaning no file is open, so Open, Write, Close and the destructor all
 * agree on one marker.
 */
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <io.h>

#include "cli/Platform.h"
#include "config/TextFile.h"
#include "config/Utf16.h"

namespace cli::platform {
namespace {

// Atomic because the console control handler runs on a thread of its own, while Interrupted is
// read from the run's threads.
std::atomic<bool> interrupted{false};

BOOL WINAPI OnConsoleEvent(DWORD) {
  interrupted = true;
  return TRUE;  // handled: the process goes on and closes its ports
}

// The console's code page belongs to the console, which outlives the tool: it is set back.
UINT previousOutputPage = 0;

// Registered by SetUpConsole only when it actually changed the page, so a console that was already
// UTF-8 is left alone.
void RestoreConsole() { SetConsoleOutputCP(previousOutputPage); }

}  // namespace

std::vector<std::string> Arguments(int, char**) { return cfg::CommandLineArguments(); }

void SetUpConsole() {
  previousOutputPage = GetConsoleOutputCP();
  if (previousOutputPage == 0 || previousOutputPage == CP_UTF8) return;  // no console, or set
  SetConsoleOutputCP(CP_UTF8);
  // Runs on a normal exit only; the page is restored after main returns or exit is called.
  std::atexit(RestoreConsole);
}

void AllowReplacing(const std::string& path) {
  const std::wstring wide = cfg::Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // Only the read-only bit is cleared; the other attributes are kept. When the attributes cannot
  // be read (for example, no such file), nothing is changed and the later open reports the
  // problem.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    SetFileAttributesW(wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

namespace {

// Turns the stored integer back into the FILE* that Open put there; it must not be called with -1.
FILE* FileOf(std::intptr_t handle) { return reinterpret_cast<FILE*>(handle); }

}  // namespace

OutputFile::~OutputFile() {
  if (handle_ != -1) std::fclose(FileOf(handle_));
}

bool OutputFile::Open(const std::string& path, std::string& reason) {
  // Binary mode, so no newline translation happens; an existing file is truncated.
  FILE* file = _wfopen(cfg::Widen(path).c_str(), L"wb");
  if (file == nullptr) {
    reason = cfg::SystemReason(errno);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool OutputFile::Write(std::string_view bytes, std::string& reason) {
  FILE* file = FileOf(handle_);
  // Cleared so that a short write or failed flush that leaves errno unset is reported as EIO
  // rather than a stale error.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
    reason = cfg::SystemReason(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool OutputFile::Close(std::string& reason) {
  // The handle is reset before fclose, so a failed close is not retried by the destructor and a
  // second Close does nothing.
  const std::intptr_t handle = handle_;
  handle_ = -1;
  if (handle != -1 && std::fclose(FileOf(handle)) != 0) {
    reason = cfg::SystemReason(errno);
    return false;
  }
  return true;
}

StdoutWriter::StdoutWriter() = default;
StdoutWriter::~StdoutWriter() = default;
void StdoutWriter::Finishing() { finishing_ = true; }

bool StdoutWriter::Write(std::string_view bytes, std::string& reason) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    reason = cfg::SystemReason(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

// Only flushes: stdout stays open, and a flush error is the last chance to report a lost write.
bool CloseStdout(std::string& reason) {
  if (std::fflush(stdout) != 0) {
    reason = cfg::SystemReason(errno);
    return false;
  }
  return true;
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
bool StdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

void CatchInterrupts() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

// Nothing to do: threads keep the system's default stack size.
void UseSmallThreadStacks() {}

bool Interrupted() { return interrupted; }

void WakeOnInterrupt(int) {}  // the ports' threads look at the flag themselves

}  // namespace cli::platform
