#pragma once
// The ports that a run works on, found from the --port values before anything is sent.
#include <string>
#include <vector>

#include "link/PortList.h"
#include "link/SerialLibrary.h"

namespace cli {

struct Target {
  std::string name;    // the --port value as given; COMn for the ports of "all"
  std::string device;  // the device file, with links resolved; empty when it cannot be had
  SerialLibrary::OpenFailure failure;  // why there is no device: the port is not worked on
  // A published link's terminal as listed (PortInfo::target): the device is opened only while
  // it is that terminal. Empty for any other device.
  std::string identity;
};

// Finds the device of each --port value: "COMn" (any case) through the system's port list, a
// device path or a /dev/serial/by-id path directly, "all" for every port of the list. A device
// named twice is worked on once. A port that is not there (or a path that cannot be followed)
// stays a target with its failure, so that it gets its result like every other. Returns false
// with a one-line message and a status when the run cannot be made: kBadInput for a value that
// is no port name or too many ports, kPortFailed when the port list cannot be read or "all"
// finds no port. The devices that the list left out (more than kMaxPorts are attached) are no
// targets; "all" gives them in leftOut, so that the user can be told.
bool ResolveTargets(const std::vector<std::string>& values, PortEnumerator& system,
                    std::vector<Target>& out, std::string& error, int& status,
                    std::vector<PortInfo>* leftOut = nullptr);

// The targets as a port list for the serial library: port number n is the nth target.
class TargetPorts : public PortEnumerator {
 public:
  explicit TargetPorts(std::vector<Target> targets) : targets_(std::move(targets)) {}
  int EnumSerialPorts(PortNames& names, int& count) override;
  bool FindPort(int port, PortInfo& info) const override;

 private:
  std::vector<Target> targets_;
};

}  // namespace cli
