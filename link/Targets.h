#pragma once
// The ports that a run works on, found from the names the user gave before anything is sent.
#include <string>
#include <vector>

#include "link/PortList.h"
#include "link/SerialLibrary.h"

namespace modlink {

struct Target {
  std::string name;    // the value as given; COMn for the ports of "all"
  std::string device;  // the device file, with links resolved; empty when it cannot be had
  SerialLibrary::OpenFailure failure;  // why there is no device: the port is not worked on
  // A published link's terminal as listed (PortInfo::target): the device is opened only while
  // it is that terminal. Empty for any other device.
  std::string identity;
};

// Why the values name no run.
enum class TargetsRefused {
  None,
  BadInput,     // a value that is no port name, or too many ports
  CannotList,   // the port list cannot be read, or "all" finds no port
};

// Finds the device of each value: "COMn" (any case) through the system's port list, a device
// path or a /dev/serial/by-id path directly, "all" for every port of the list. A device named
// twice is worked on once. A port that is not there (or a path that cannot be followed) stays a
// target with its failure, so that it gets its result like every other. Returns false with a
// one-line message and why when the run cannot be made. The devices that the list left out (more
// than kMaxPorts are attached) are no targets; "all" gives them in leftOut, so that the user can
// be told.
bool ResolveTargets(const std::vector<std::string>& values, PortEnumerator& system,
                    std::vector<Target>& out, std::string& error, TargetsRefused& why,
                    std::vector<PortInfo>* leftOut = nullptr);

// True when a value is a device path rather than a port name: it holds a path separator.
bool IsDevicePath(const std::string& value);
// The device that a path stands for, one name for each device, so that a device named twice is
// worked on once (links resolved on Linux). False with what is wrong when no such device can be
// had.
bool DeviceOf(const std::string& path, std::string& device, SerialLibrary::OpenFailure& failure);

// The targets as a port list for the serial library: port number n is the nth target.
class TargetPorts : public PortEnumerator {
 public:
  explicit TargetPorts(std::vector<Target> targets) : targets_(std::move(targets)) {}
  int EnumSerialPorts(PortNames& names, int& count) override;
  bool FindPort(int port, PortInfo& info) const override;

 private:
  std::vector<Target> targets_;
};

}  // namespace modlink
