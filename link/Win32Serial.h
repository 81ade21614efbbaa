#pragma once
// The serial library on Win32 comm handles. Windows only.
#include <string>

#include "link/OpenPorts.h"
#include "link/PortList.h"
#include "link/SerialLibrary.h"

// A port number leads to a device through the port list (PortEnumerator::FindPort, whose path is
// "\\.\COMn" for the system's ports), as on POSIX systems.
//
// Opening takes the device for this process alone (share mode 0: Windows refuses a second
// opener; Wine does not). Each open port has a lock of its own, taken for the length of one
// operation, so the user-interface thread and the worker can use one port at the same time.
// Reads never block. All device I/O is overlapped, so that a wait for bytes can end on an event
// of the program's own (Wake, Close) as well as on the device.
class Win32SerialLibrary : public SerialLibrary {
 public:
  // ports must outlive the library.
  explicit Win32SerialLibrary(const PortEnumerator& ports);
  Win32SerialLibrary(const Win32SerialLibrary&) = delete;
  Win32SerialLibrary& operator=(const Win32SerialLibrary&) = delete;

  // Opens the device for overlapped I/O, keeping its line settings but switching flow control
  // off, and makes the port's wake event. -1 and a recorded cause when the port number is not
  // listed, the device is missing, held by another program (or already open here), or is no
  // comm device (GetCommState fails: the handle is closed again at once).
  int Open(int port) override;
  void Close(int port) override;
  // -1 for an unknown baud code, a mode word outside the codes, a port that is not open or a
  // device that refuses the line.
  int SetLine(int port, int baudCode, int mode) override;
  // Selector 0 empties what was received (a byte that a wait took with it), 2 both directions
  // (PurgeComm). Selector 1 is the presence test (ClearCommError, which fails once the device
  // has gone) and discards nothing. Others fail.
  int Flush(int port, int selector) override;
  // Gives up after a second without room; returns the bytes accepted.
  int Write(int port, const uint8_t* bytes, int count) override;
  // 0 when nothing has arrived, -1 on a port that is not open or has failed. Takes what a wait
  // took first, then only what the device holds (ClearCommError), so the read ends at once;
  // while a wait's read is outstanding, only what a wait took.
  int Read(int port, uint8_t* buffer, int max) override;
  // An overlapped read of one byte that ends with the first byte or after what is left of ms,
  // waited for together with the port's wake event; a Wake cancels it and looks at stop again.
  // The byte it took waits for the next Read. Closing the port signals the wake event and
  // cancels the read: the wait gives -1, as it does when the read fails or the device has gone.
  int WaitReadable(int port, int ms, const StopFn& stop) override;
  // Signals the port's wake event (auto-reset: one look for one Wake).
  void Wake(int port) override;

  OpenFailure LastOpenFailure(int port) const override;

 private:
  int Fail(int port, OpenError error, const std::string& where, const std::string& detail,
           bool notSerialDevice = false);

  const PortEnumerator& ports_;
  OpenPorts open_;
};
