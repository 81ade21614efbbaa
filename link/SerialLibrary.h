#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// Who may open a device file, as the system tells it: for the sentence on a denied open.
struct DeviceAccess {
  bool known = false;
  std::string owner, group;  // the owner's and the owning group's names (numbers without one)
  bool systemGroup = false;  // the group is the system's own (number 0): nobody is to join it
  char type = 'c';           // as ls shows it: 'c' a character device, '-' a file, 'd' ...
  unsigned perms = 0;        // the permission bits, 0777
};

// The six synchronous operations through which all serial traffic goes. Every operation takes the
// port number first. One open port may be used from two threads at once.
class SerialLibrary {
 public:
  // Why the last Open of a port failed.
  enum class OpenError { None, Missing, Busy, Permission, Other };
  using Access = DeviceAccess;
  // What is known of a failed Open, for a sentence in either language (serialerr::Describe).
  struct OpenFailure {
    OpenFailure(OpenError e = OpenError::None, std::string at = {}, Access rights = {},
                std::string why = {}, bool notSerial = false)
        : error(e), where(std::move(at)), access(std::move(rights)), detail(std::move(why)),
          notSerialDevice(notSerial) {}
    OpenError error;
    std::string where;     // the device's path, or the port's name when no device stands behind it
    Access access;         // Permission: who may open the device, when that can be told
    std::string detail;    // the system's reason, as it gives it
    bool notSerialDevice;  // Other: the name leads to something else than a serial port
  };

  virtual ~SerialLibrary() = default;

  // Opens the port without applying line settings. 0 = opened; anything else = failure.
  virtual int Open(int port) = 0;
  // Closes the port; harmless on a port that is not open.
  virtual void Close(int port) = 0;
  // Applies a baud code and a mode word (parity | data bits | stop bits). 0 = set.
  virtual int SetLine(int port, int baudCode, int mode) = 0;
  // One of the flushsel selectors below. 0 = done.
  virtual int Flush(int port, int selector) = 0;
  // Returns the number of bytes accepted.
  virtual int Write(int port, const uint8_t* bytes, int count) = 0;
  // Never blocks: returns the number of bytes received so far, at most max (0: none yet), or a
  // negative number when the port is not open or has failed.
  virtual int Read(int port, uint8_t* buffer, int max) = 0;
  // Waits until bytes can be read, at most ms, or less once stop() holds. stop() is looked at
  // when the wait begins and whenever Wake(port) is called; the wait never wakes on its own
  // before bytes, its time or a Wake. 1: bytes are there; 0: none came (the time passed, or
  // stop); negative: the port is not open, has failed or has hung up. Blocks in the system, never
  // polls for bytes.
  using StopFn = std::function<bool()>;
  virtual int WaitReadable(int port, int ms, const StopFn& stop) = 0;
  // Makes a WaitReadable on the port that is under way, or the next one when none is, look at its
  // stop condition now. Harmless on a port that is not open. Call it after changing what a stop
  // condition reads.
  virtual void Wake(int port) { (void)port; }
  // The system's descriptor of an open port, which becomes readable when bytes arrive (a file
  // descriptor; on Windows none): an event loop waits on it for many ports at once. -1 when
  // there is none, or the port is not open; such a port can only be waited on by WaitReadable.
  virtual std::intptr_t Waitable(int port) const {
    (void)port;
    return -1;
  }

  // What made the last Open of this port fail; error None once it opened.
  virtual OpenFailure LastOpenFailure(int port) const {
    (void)port;
    return {OpenError::Other};
  }
  OpenError LastOpenError(int port) const { return LastOpenFailure(port).error; }
  // A sentence for the user that names the cause, in the language of the texts.
  std::string LastOpenErrorText(int port) const;
};

// The selectors of Flush.
namespace flushsel {
constexpr int kInput = 0;     // empties what was received
constexpr int kPresence = 1;  // the presence test: fails once the device is gone, discards nothing
constexpr int kBoth = 2;      // empties both directions, before each request
}  // namespace flushsel
