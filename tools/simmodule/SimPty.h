#pragma once
// The simulated module's end of the line: the master side of a pseudo-terminal, and the link
// that publishes its terminal in the port list's folder.
#include <termios.h>

#include <string>

namespace sim {

class SimPty {
 public:
  SimPty() = default;
  ~SimPty() { Close(); }
  SimPty(const SimPty&) = delete;
  SimPty& operator=(const SimPty&) = delete;

  // Creates the pseudo-terminal in raw mode. The module keeps its own descriptor of the terminal
  // side, so that the line and its settings stay while programs open and close it. Returns
  // false with a message on failure.
  bool Create(std::string& error);
  // Closes both sides: programs that have the terminal open see it hang up.
  void Close();

  int master() const { return master_; }
  const std::string& terminalPath() const { return terminalPath_; }
  // The speed to which the program on the terminal side set the line; B0 when unknown.
  speed_t LineSpeed() const;

 private:
  int master_ = -1;
  int terminal_ = -1;
  std::string terminalPath_;
};

// Makes dir/name a link to target, creating dir (mode 0700) when needed and replacing an older
// link of that name. Returns false with a message on failure, also when dir is not private to
// this user (serialdev::IsPrivateFolder): the port list would not read it.
bool PublishLink(const std::string& dir, const std::string& name, const std::string& target,
                 std::string& error);

}  // namespace sim
