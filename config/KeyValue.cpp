#include "config/KeyValue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace cfg {

std::vector<std::string> SplitTokens(std::string_view line, std::string_view separators) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    i = line.find_first_not_of(separators, i);
    if (i == std::string_view::npos) break;
    size_t end = line.find_first_of(separators, i);
    if (end == std::string_view::npos) end = line.size();
    tokens.emplace_back(line.substr(i, end - i));
    i = end;
  }
  return tokens;
}

bool ReadLines(const std::string& path, const std::function<void(std::string_view line)>& onLine) {
  // A folder opens as a stream on Linux but reads nothing; treat it as a file that cannot be
  // opened, as a missing one.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    onLine(line);
  }
  return true;
}

int32_t ToInt(std::string_view text) {
  const std::string s(text);  // strtol needs a terminated string
  errno = 0;
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

double ToDouble(std::string_view text) {
  // Not strtod: that follows the locale's decimal point, and the files and the window always
  // use ".".
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0.0;  // one sign only
  double value = 0.0;
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (result.ec == std::errc::invalid_argument) return 0.0;
  return negative ? -value : value;
}

bool ReadKeyValues(const std::string& path, const std::vector<std::string>& keys,
                   const std::function<void(size_t keyIndex, const std::string& value)>& onValue,
                   std::string_view separators) {
  return ReadLines(path, [&](std::string_view line) {
    const std::vector<std::string> tokens = SplitTokens(line, separators);
    if (tokens.empty()) return;
    for (size_t k = 0; k < keys.size(); ++k) {
      if (tokens[0] == keys[k]) {
        onValue(k, tokens.size() > 1 ? tokens[1] : std::string());
        return;
      }
    }
  });
}

std::string FormatKeyValueLines(const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string out;
  for (const auto& [key, value] : lines) out += key + "=" + value + "\r\n";
  return out;
}

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // Keep the old file's permissions; a new file gets the usual ones.
  struct stat st {};
  const mode_t mode = (::stat(path.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool CreateFileOnce(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // Unlike a rename, a link never replaces a name that exists.
  if (ok) ok = ::link(temp.c_str(), path.c_str()) == 0;
  ::unlink(temp.c_str());
  return ok;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace cfg
