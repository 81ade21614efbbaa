#pragma once
// The "COM" numbers that serial devices hold, kept from run to run in a small file, so that a
// device keeps its number across starts of the program and reboots of the machine.
#include <map>
#include <string>
#include <vector>

// Where the numbers are kept for this user: "port-numbers" in $XDG_STATE_HOME/tesmar/
// (~/.local/state/tesmar/); empty when the user has no home folder.
std::string DefaultPortNumbersFile();

// Every program of the user shares the file (the window, each tesmar-cli): Assign reads it, gives
// numbers and writes it under a lock of the file (flock on "<file>.lock"), so that one program
// never writes over the numbers that another gave meanwhile.
//
// Not thread-safe: the port list calls it under its own lock.
class PortNumbers {
 public:
  // file: where the numbers are kept; empty keeps them for the life of this object only.
  explicit PortNumbers(std::string file = std::string());

  // The numbers 1..kMaxPorts of the attached devices, given by their stable identities, in the
  // same order. A device keeps the number it was given before. A device without one gets the
  // lowest number that no remembered device holds; when every number is held, the lowest that
  // no attached device holds, which the device that held it loses. A device that finds no
  // number at all (kMaxPorts devices attached) gets 0. New numbers are written to the file.
  // What the file holds is read afresh each time: the numbers that other programs gave count
  // as remembered; a number given by this object that the file no longer holds (the file was
  // removed) is kept while no other device holds it.
  std::vector<int> Assign(const std::vector<std::string>& identities);

  // The file's text for a table of numbers, and the table a text stands for. Parse returns
  // false for a text that is not such a table (a line of another form, a number outside
  // 1..kMaxPorts, a number or an identity given twice).
  static std::string Format(const std::map<std::string, int>& numberOf);
  static bool Parse(const std::string& text, std::map<std::string, int>& numberOf);

 private:
  // Reads the file (under the lock) and merges what this object gave, and removes the temporary
  // file that a killed save left. An unreadable or corrupt file is ignored, and rewritten by
  // Save.
  void Load();
  void Save();

  std::string file_;
  bool rewrite_ = false;                  // the file must be written even without news
  std::map<std::string, int> numberOf_;   // every remembered device: identity -> its number
};
