#pragma once
// The serial library on POSIX termios: USB serial adapters, built-in UARTs and pseudo-terminals.
#include <string>

#include "link/OpenPorts.h"
#include "link/PortList.h"
#include "link/SerialLibrary.h"

// A port number leads to a device file through the port list (PortEnumerator::FindPort), so the
// numbers are those of the names that the list gave.
//
// Opening takes the device for this process alone: an exclusive flock() that a second opener,
// root included, cannot get, and TIOCEXCL, which makes the kernel refuse further opens by
// other users. Both go with the close.
//
// Each open port has a lock of its own, taken for the length of one operation, so the
// user-interface thread and the worker can use one port at the same time. Reads never block.
class PosixSerialLibrary : public SerialLibrary {
 public:
  // ports must outlive the library.
  explicit PosixSerialLibrary(const PortEnumerator& ports);
  PosixSerialLibrary(const PosixSerialLibrary&) = delete;
  PosixSerialLibrary& operator=(const PosixSerialLibrary&) = delete;

  // Opens the device in raw mode, keeping its speed. -1 and a recorded cause when the port
  // number is not listed, the device is missing, held by another program (or already open
  // here), not readable and writable for this user, or not a serial terminal
  // (serialdev::IsSerialTerminal, checked before the device is opened, so no other device is
  // ever opened).
  int Open(int port) override;
  void Close(int port) override;
  // -1 for an unknown baud code, a mode word outside the codes, a port that is not open or a
  // device that refuses the speed. On a pseudo-terminal the kernel keeps 8 data bits and no
  // parity whatever is asked; that is not a failure.
  int SetLine(int port, int baudCode, int mode) override;
  // Selector 0 empties what was received, 2 both directions. Selector 1 is the presence test: it
  // fails (-1) once the device hung up or went away, and discards nothing. Others fail.
  int Flush(int port, int selector) override;
  // Waits at most a second for room in the output queue; returns the bytes accepted.
  int Write(int port, const uint8_t* bytes, int count) override;
  // 0 when nothing has arrived, -1 on a port that is not open or has failed.
  int Read(int port, uint8_t* buffer, int max) override;
  // poll() on the device and on the port's wake descriptor (an eventfd); a hang-up gives -1.
  int WaitReadable(int port, int ms, const StopFn& stop) override;
  void Wake(int port) override;
  // The device's file descriptor.
  std::intptr_t Waitable(int port) const override;

  // None once the port opened; the cause of the last failed Open otherwise.
  OpenFailure LastOpenFailure(int port) const override;

 private:
  int Fail(int port, OpenError error, const std::string& where, const std::string& detail = {},
           bool notSerialDevice = false);
  int FailErrno(int port, int err, const std::string& path);

  const PortEnumerator& ports_;
  OpenPorts open_;  // closes every port still open when the library goes
};
