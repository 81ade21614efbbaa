#pragma once
// The port watch of a Windows machine (link/PortWatch.h): a change notification on the registry
// key where Windows lists its COM ports (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), which the serial
// drivers change as ports come and go. A machine that has never had a port lacks the key: then
// the key above it is watched, with all below it. Windows only.
#include <windows.h>

#include <string>

#include "link/PortWatch.h"

class PortWatchWin : public PortWatch {
 public:
  // The key of the port list (PortListWin's); a test gives one of its own.
  explicit PortWatchWin(HKEY root = HKEY_LOCAL_MACHINE,
                        const std::wstring& path = L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
  ~PortWatchWin() override;
  PortWatchWin(const PortWatchWin&) = delete;
  PortWatchWin& operator=(const PortWatchWin&) = delete;

  bool ok() const override { return key_ != nullptr; }
  std::string why() const override { return why_; }
  // A manual-reset event, signalled by a change of the key or by Wake().
  intptr_t WaitHandle() const override { return reinterpret_cast<intptr_t>(event_); }
  bool Wait(int timeoutMs) override;
  // One Changed, with no device: the key says no more than that the list changed. A wake-up
  // shares the event and reads as a change too.
  std::vector<Change> TakeChanges() override;
  void Wake() override;

 private:
  bool Arm();

  HKEY key_ = nullptr;
  bool subtree_ = false;
  HANDLE event_ = nullptr;
  std::string why_;
};
