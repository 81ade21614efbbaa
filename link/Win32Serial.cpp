#include "link/Win32Serial.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "config/Utf16.h"
#include "link/OpenError.h"
#include "link/Win32Line.h"

namespace {

constexpr DWORD kWriteWaitMs = 1000;

using Steady = std::chrono::steady_clock;

HANDLE HandleOf(OpenPorts::Handle h) { return reinterpret_cast<HANDLE>(h); }

// What is under way on the device ends with its handle: a wait holds on to its read's structure
// until the read has ended (WaitReadable).
void ReleaseHandle(OpenPorts::Handle h) {
  CancelIoEx(HandleOf(h), nullptr);
  CloseHandle(HandleOf(h));
}

// A wait under way has a handle of the wake event of its own: the event is signalled before the
// port's handle of it goes, so that the wait ends now and finds the port closed.
void ReleaseWake(OpenPorts::Handle wake) {
  SetEvent(HandleOf(wake));
  CloseHandle(HandleOf(wake));
}

// An event handle that goes with its scope.
class Event {
 public:
  Event() = default;
  explicit Event(HANDLE h) : h_(h) {}
  ~Event() {
    if (h_ != nullptr) CloseHandle(h_);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  HANDLE get() const { return h_; }
  HANDLE* out() { return &h_; }

 private:
  HANDLE h_ = nullptr;
};

// The event that tells an overlapped operation's end (manual reset, as the operations want).
HANDLE NewDoneEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Milliseconds from now until deadline, rounded up, so that a wait never ends before it.
DWORD MsUntil(Steady::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now());
  return static_cast<DWORD>(std::max<long long>(0, left.count()));
}

// Lets an overlapped operation end: one that has not ended within waitMs is cancelled. Returns
// the bytes it moved, what it moved before a timeout, a cancel or a failure included; -1 when it
// failed without moving any.
int Finish(HANDLE h, OVERLAPPED& ov, DWORD waitMs) {
  if (WaitForSingleObject(ov.hEvent, waitMs) != WAIT_OBJECT_0) CancelIoEx(h, &ov);
  DWORD moved = 0;
  if (GetOverlappedResult(h, &ov, &moved, TRUE)) return static_cast<int>(moved);
  const DWORD error = GetLastError();
  // Wine ends a read or write at its timeout with an error, Windows with success.
  if (moved > 0 || error == ERROR_TIMEOUT || error == ERROR_OPERATION_ABORTED)
    return static_cast<int>(moved);
  return -1;
}

// 1 when the device holds received bytes, 0 when not, -1 once it has failed or gone.
int BytesQueued(HANDLE h, DWORD* count = nullptr) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(h, &errors, &status)) return -1;
  if (count != nullptr) *count = status.cbInQue;
  return status.cbInQue > 0 ? 1 : 0;
}

// Reads count bytes that the device already holds, which ends the read at once. Should it be left
// pending all the same, it is cancelled, keeping what it read, rather than waited for.
int ReadQueued(HANDLE h, uint8_t* buffer, DWORD count) {
  Event done(NewDoneEvent());
  if (done.get() == nullptr) return -1;
  OVERLAPPED ov{};
  ov.hEvent = done.get();
  if (!ReadFile(h, buffer, count, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) return -1;
  return Finish(h, ov, 0);
}

// Starts the read of one byte by which a wait waits: it ends with the first byte to arrive, or
// empty after ms. One byte and a total timeout alone: Wine's overlapped reads know no other form
// of "the first byte or the time" (with the interval and the multiplier at MAXDWORD, they wait for
// the whole count).
bool StartWaitRead(HANDLE h, DWORD ms, OVERLAPPED& ov, uint8_t& byte) {
  COMMTIMEOUTS t = win32line::ReadAtOnce(kWriteWaitMs);
  t.ReadIntervalTimeout = 0;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = ms;
  if (!SetCommTimeouts(h, &t)) return false;
  return ReadFile(h, &byte, 1, nullptr, &ov) || GetLastError() == ERROR_IO_PENDING;
}

// Bytes are there for the next Read: 1. Other waits on the port, whose reads stay empty since
// this one took the bytes, are told to look (each passes it on as it ends the same way).
int BytesThere(OpenPorts::Port& p) {
  if (p.waits > 0) SetEvent(HandleOf(p.wake));
  return 1;
}

// Ends a wait's read, under the port's lock: 1 when it took a byte (kept for the next Read), 0
// when it ended empty, -1 when the port has closed, the read failed or the device has gone.
int EndWaitRead(OpenPorts::Port& p, OVERLAPPED& ov, uint8_t byte) {
  --p.waits;
  if (!p.open) {
    // Closing cancelled the read, whose structure must outlast it.
    WaitForSingleObject(ov.hEvent, INFINITE);
    return -1;
  }
  // A read still outstanding (the wait was woken, or its time is up) is cancelled, keeping a
  // byte that came meanwhile.
  const HANDLE h = HandleOf(p.handle);
  const int got = Finish(h, ov, 0);
  if (got > 0) {
    p.waiting.push_back(byte);
    return BytesThere(p);
  }
  return got < 0 || BytesQueued(h) < 0 ? -1 : 0;
}

}  // namespace

Win32SerialLibrary::Win32SerialLibrary(const PortEnumerator& ports)
    : ports_(ports), open_(ReleaseHandle, ReleaseWake) {}

int Win32SerialLibrary::Fail(int port, OpenError error, const std::string& where,
                             const std::string& detail, bool notSerialDevice) {
  return open_.Fail(port, {error, where, {}, detail, notSerialDevice});
}

int Win32SerialLibrary::Open(int port) {
  PortInfo info;
  if (!ports_.FindPort(port, info) || info.path.empty())
    return Fail(port, OpenError::Missing, PortNameOf(port), "");
  if (open_.IsOpen(port)) return Fail(port, OpenError::Busy, info.path, "");

  const HANDLE h = CreateFileW(cfg::Widen(info.path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    return Fail(port, win32line::OpenErrorOf(err), info.path, win32line::ErrorText(err));
  }
  // Only a comm device has a line: anything else that the name may stand for is let go again.
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) {
    CloseHandle(h);
    return Fail(port, OpenError::Other, info.path, "", true);
  }
  win32line::MakeRaw(dcb);
  COMMTIMEOUTS timeouts = win32line::ReadAtOnce(kWriteWaitMs);
  // Auto-reset: each Wake makes one wait look at its stop condition once.
  HANDLE wake = nullptr;
  if (!SetCommState(h, &dcb) || !SetCommTimeouts(h, &timeouts) ||
      (wake = CreateEventW(nullptr, FALSE, FALSE, nullptr)) == nullptr) {
    const DWORD err = GetLastError();
    CloseHandle(h);
    return Fail(port, OpenError::Other, info.path, win32line::ErrorText(err));
  }
  return open_.Add(port, reinterpret_cast<OpenPorts::Handle>(h), info.path,
                   reinterpret_cast<OpenPorts::Handle>(wake))
             ? 0
             : -1;
}

void Win32SerialLibrary::Close(int port) { open_.Close(port); }

int Win32SerialLibrary::SetLine(int port, int baudCode, int mode) {
  auto p = open_.Find(port);
  if (!p) return -1;
  std::lock_guard<std::mutex> lock(p->mutex);
  const HANDLE h = HandleOf(p->handle);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!p->open || !GetCommState(h, &dcb)) return -1;
  if (!win32line::FillDcb(baudCode, mode, dcb) || !SetCommState(h, &dcb)) return -1;
  DCB now{};
  now.DCBlength = sizeof now;
  if (!GetCommState(h, &now)) return -1;
  return now.BaudRate == win32line::RateOf(baudCode) ? 0 : -1;
}

int Win32SerialLibrary::Flush(int port, int selector) {
  auto p = open_.Find(port);
  if (!p) return -1;
  std::lock_guard<std::mutex> lock(p->mutex);
  const HANDLE h = HandleOf(p->handle);
  if (!p->open) return -1;
  switch (selector) {
    case flushsel::kInput:
      p->waiting.clear();  // received too, only taken from the device already
      return PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR) ? 0 : -1;
    case flushsel::kPresence:
      // PurgeComm goes on succeeding on a device that has gone; ClearCommError does not.
      return BytesQueued(h) < 0 ? -1 : 0;
    case flushsel::kBoth:
      p->waiting.clear();
      return PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR) ? 0 : -1;
    default: return -1;
  }
}

int Win32SerialLibrary::Write(int port, const uint8_t* bytes, int count) {
  auto p = open_.Find(port);
  if (!p || bytes == nullptr || count <= 0) return 0;
  std::lock_guard<std::mutex> lock(p->mutex);
  if (!p->open) return 0;
  const HANDLE h = HandleOf(p->handle);
  Event done(NewDoneEvent());
  if (done.get() == nullptr) return 0;
  OVERLAPPED ov{};
  ov.hEvent = done.get();
  if (!WriteFile(h, bytes, static_cast<DWORD>(count), nullptr, &ov) &&
      GetLastError() != ERROR_IO_PENDING)
    return 0;
  // The write timeout ends a write that finds no room within kWriteWaitMs; a device that does
  // not keep to it has the write cancelled then. What went out before counts too.
  return std::max(0, Finish(h, ov, kWriteWaitMs));
}

int Win32SerialLibrary::Read(int port, uint8_t* buffer, int max) {
  auto p = open_.Find(port);
  if (!p || buffer == nullptr) return -1;
  if (max <= 0) return 0;
  std::lock_guard<std::mutex> lock(p->mutex);
  if (!p->open) return -1;
  const int taken = std::min(max, static_cast<int>(p->waiting.size()));
  std::copy_n(p->waiting.begin(), taken, buffer);
  p->waiting.erase(p->waiting.begin(), p->waiting.begin() + taken);
  // While a wait's read is outstanding, what arrives goes to it: a read started now would queue
  // behind it.
  if (taken == max || p->waits > 0) return taken;
  // Only what the device holds is asked for: Wine leaves an overlapped read that finds nothing
  // pending until bytes come, whatever the timeouts say.
  const HANDLE h = HandleOf(p->handle);
  DWORD queued = 0;
  if (BytesQueued(h, &queued) < 0) return taken > 0 ? taken : -1;
  const DWORD count = std::min(queued, static_cast<DWORD>(max - taken));
  if (count == 0) return taken;
  const int got = ReadQueued(h, buffer + taken, count);
  if (got < 0) return taken > 0 ? taken : -1;
  return taken + got;
}

int Win32SerialLibrary::WaitReadable(int port, int ms, const StopFn& stop) {
  auto p = open_.Find(port);
  if (!p) return -1;
  const auto deadline = Steady::now() + std::chrono::milliseconds(std::max(ms, 0));
  // The wait's own events: its read's, and a handle of the port's wake event that stays valid
  // when the port closes meanwhile.
  Event readDone(NewDoneEvent());
  Event wake;
  {
    std::lock_guard<std::mutex> lock(p->mutex);
    if (!p->open) return -1;
    const HANDLE self = GetCurrentProcess();
    if (readDone.get() == nullptr ||
        !DuplicateHandle(self, HandleOf(p->wake), self, wake.out(), 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      return -1;
  }
  for (;;) {
    if (stop && stop()) return 0;
    OVERLAPPED ov{};
    ov.hEvent = readDone.get();
    uint8_t byte = 0;
    DWORD left = 0;
    {
      std::lock_guard<std::mutex> lock(p->mutex);
      if (!p->open) return -1;
      if (!p->waiting.empty()) return BytesThere(*p);
      const HANDLE h = HandleOf(p->handle);
      left = MsUntil(deadline);
      if (left == 0) return BytesQueued(h);
      if (!StartWaitRead(h, left, ov, byte)) return -1;
      ++p->waits;
    }
    // No lock is held meanwhile: another thread may use the port, wake the wait or close it.
    const HANDLE events[] = {readDone.get(), wake.get()};
    const DWORD woken = WaitForMultipleObjects(2, events, FALSE, left);
    std::lock_guard<std::mutex> lock(p->mutex);
    const int ended = EndWaitRead(*p, ov, byte);
    if (ended != 0) return ended;
    if (woken == WAIT_FAILED) return -1;
    // Woken or out of time: the stop condition is looked at again, and the wait goes on for what
    // is left of its time.
  }
}

void Win32SerialLibrary::Wake(int port) {
  auto p = open_.Find(port);
  if (!p) return;
  std::lock_guard<std::mutex> lock(p->mutex);
  if (p->open) SetEvent(HandleOf(p->wake));
}

SerialLibrary::OpenFailure Win32SerialLibrary::LastOpenFailure(int port) const {
  return open_.LastFailure(port);
}
