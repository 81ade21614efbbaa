// The port numbers file: any bytes read as the table of numbers, the table written back and read
// again; and the numbers that the devices of the input get from a file of the input's bytes,
// which are each 1..255 or 0, never given twice, and the same when asked again. The input is the
// file, then after a zero byte the devices' identities, one a line.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/PortNumbers.h"

namespace {

// A file of this run's own, removed at its end; in memory where the system has that, since every
// save is made safe on disk.
struct TempFile {
  std::string path;
  TempFile() {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/fuzz_port_numbers_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    path = name.data();
  }
  ~TempFile() { unlink(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const std::string file = input.substr(0, cut);
  std::vector<std::string> ids;
  if (cut != std::string::npos) {
    std::string rest = input.substr(cut + 1), line;
    for (char c : rest + "\n") {
      if (c == '\n') {
        // A device's identity is one line of text, and no two attached devices share one.
        if (!line.empty() && line.find_first_of(std::string("\r\0", 2)) == std::string::npos &&
            std::find(ids.begin(), ids.end(), line) == ids.end() && ids.size() < 300) {
          ids.push_back(line);
        }
        line.clear();
      } else {
        line += c;
      }
    }
  }

  std::map<std::string, int> table;
  if (PortNumbers::Parse(file, table)) {
    const std::string text = PortNumbers::Format(table);
    std::map<std::string, int> again;
    if (!PortNumbers::Parse(text, again) || again != table) std::abort();
    if (PortNumbers::Format(again) != text) std::abort();
  }

  static const TempFile temp;
  const std::string& path = temp.path;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
  std::vector<int> numbers;
  {
    PortNumbers keeper(path);
    numbers = keeper.Assign(ids);
    if (numbers.size() != ids.size()) std::abort();
    std::map<std::string, int> byId;
    std::set<int> given;
    for (size_t i = 0; i < ids.size(); ++i) {
      if (numbers[i] < 0 || numbers[i] > 255) std::abort();
      const auto [at, fresh] = byId.emplace(ids[i], numbers[i]);
      if (!fresh) std::abort();
      if (numbers[i] != 0 && !given.insert(numbers[i]).second) std::abort();  // one number, one device
    }
    if (keeper.Assign(ids) != numbers) std::abort();
  }
  // What was saved gives the same numbers to the next run of the program.
  PortNumbers next(path);
  if (next.Assign(ids) != numbers) std::abort();
  return 0;
}
