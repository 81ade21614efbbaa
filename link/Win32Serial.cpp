#include "link/Win32Serial.h"

#include <windows.h>

#include <algorithm>

#include "config/Utf16.h"
#include "link/OpenError.h"
#include "link/Win32Line.h"

namespace {

constexpr DWORD kWriteWaitMs = 1000;
// A wait for bytes looks at its stop condition this often.
constexpr ULONGLONG kStopLookMs = 50;

HANDLE HandleOf(OpenPorts::Handle h) { return reinterpret_cast<HANDLE>(h); }

void ReleaseHandle(OpenPorts::Handle h) { CloseHandle(HandleOf(h)); }

}  // namespace

Win32SerialLibrary::Win32SerialLibrary(const PortEnumerator& ports)
    : ports_(ports), open_(ReleaseHandle) {}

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
                               nullptr, OPEN_EXISTING, 0, nullptr);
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
  if (!SetCommState(h, &dcb) || !SetCommTimeouts(h, &timeouts)) {
    const DWORD err = GetLastError();
    CloseHandle(h);
    return Fail(port, OpenError::Other, info.path, win32line::ErrorText(err));
  }
  return open_.Add(port, reinterpret_cast<OpenPorts::Handle>(h), info.path) ? 0 : -1;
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
    case flushsel::kInput: return PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR) ? 0 : -1;
    case flushsel::kPresence: {
      // PurgeComm goes on succeeding on a device that has gone; ClearCommError does not.
      DWORD errors = 0;
      COMSTAT status{};
      return ClearCommError(h, &errors, &status) ? 0 : -1;
    }
    case flushsel::kBoth:
      return PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR) ? 0 : -1;
    default: return -1;
  }
}

int Win32SerialLibrary::Write(int port, const uint8_t* bytes, int count) {
  auto p = open_.Find(port);
  if (!p || bytes == nullptr || count <= 0) return 0;
  std::lock_guard<std::mutex> lock(p->mutex);
  if (!p->open) return 0;
  // The write timeout ends a write that finds no room within kWriteWaitMs. What went out before
  // a failure counts too.
  DWORD written = 0;
  WriteFile(HandleOf(p->handle), bytes, static_cast<DWORD>(count), &written, nullptr);
  return static_cast<int>(written);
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
  DWORD got = 0;
  if (taken < max &&
      !ReadFile(HandleOf(p->handle), buffer + taken, static_cast<DWORD>(max - taken), &got, nullptr)) {
    return taken > 0 ? taken : -1;
  }
  return taken + static_cast<int>(got);
}

int Win32SerialLibrary::WaitReadable(int port, int ms, const StopFn& stop) {
  auto p = open_.Find(port);
  if (!p) return -1;
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(ms > 0 ? ms : 0);
  for (;;) {
    if (stop && stop()) return 0;
    std::lock_guard<std::mutex> lock(p->mutex);
    if (!p->open) return -1;
    if (!p->waiting.empty()) return 1;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return 0;
    const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, kStopLookMs));
    const HANDLE h = HandleOf(p->handle);
    COMMTIMEOUTS wait = win32line::ReadWithin(slice, kWriteWaitMs);
    COMMTIMEOUTS atOnce = win32line::ReadAtOnce(kWriteWaitMs);
    uint8_t bytes[256];
    DWORD got = 0;
    const bool read = SetCommTimeouts(h, &wait) && ReadFile(h, bytes, sizeof bytes, &got, nullptr);
    SetCommTimeouts(h, &atOnce);
    if (!read) return -1;
    if (got > 0) {
      p->waiting.insert(p->waiting.end(), bytes, bytes + got);
      return 1;
    }
  }
}

SerialLibrary::OpenFailure Win32SerialLibrary::LastOpenFailure(int port) const {
  return open_.LastFailure(port);
}
