#include "config/KeyValue.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>

namespace cfg {

void ForEachToken(std::string_view line, std::string_view separators,
                  const std::function<bool(std::string_view token)>& onToken) {
  // Each pass skips a run of separators, then takes bytes up to the next one; with "= ", "Key = 5"
  // gives "Key" and "5".
  size_t i = 0;
  while (i < line.size()) {
    i = line.find_first_not_of(separators, i);
    if (i == std::string_view::npos) break;
    size_t end = line.find_first_of(separators, i);
    if (end == std::string_view::npos) end = line.size();
    if (!onToken(line.substr(i, end - i))) break;
    i = end;
  }
}

std::vector<std::string> SplitTokens(std::string_view line, std::string_view separators,
                                     size_t maxTokens) {
  std::vector<std::string> tokens;
  // Checked first because the callback below keeps a token before it compares the count, so 0
  // would still yield one token.
  if (maxTokens == 0) return tokens;
  ForEachToken(line, separators, [&](std::string_view token) {
    tokens.emplace_back(token);
    // Returning false once the count reaches maxTokens stops ForEachToken, so the rest of the line
    // is never copied.
    return tokens.size() < maxTokens;
  });
  return tokens;
}

void ForEachLine(std::string_view bytes, const std::function<void(std::string_view line)>& onLine) {
  // An editor that saves UTF-8 may put a byte-order mark first; it would stick to the first key.
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    bytes.remove_prefix(kByteOrderMark.size());
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      onLine(bytes.substr(start));
      return;
    }
    onLine(bytes.substr(start, end - start));
    // CR followed by LF is one line end, and any other CR or LF is one on its own: "a\r\r\nb"
    // gives "a", "" and "b". A final line end adds no empty line.
    const bool crLf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    start = end + (crLf ? 2 : 1);
  }
}

bool ReadLines(const std::string& path, const std::function<void(std::string_view line)>& onLine) {
  std::string bytes;
  if (!ReadSmallFile(path, bytes)) return false;
  ForEachLine(bytes, onLine);
  return true;
}

int32_t ToInt(std::string_view text) {
  const std::string s(text);  // strtol needs a terminated string
  errno = 0;
  // strtoll saturates at the 64-bit ends, which the checks below bring to the 32-bit ends:
  // "99999999999" gives 2147483647.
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
  // The sign is taken here because from_chars accepts a minus but no plus: " -2.5x" reads -2.5 and
  // stops at the x.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0.0;  // one sign only
  double value = 0.0;
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (result.ec == std::errc::invalid_argument) return 0.0;
  return negative ? -value : value;
}

void ParseKeyValues(std::string_view bytes, const std::vector<std::string>& keys,
                    const OnKeyValue& onValue, std::string_view separators) {
  ForEachLine(bytes, [&](std::string_view line) {
    // The key and its value are all that count: a long line's other tokens are never cut out.
    const std::vector<std::string> tokens = SplitTokens(line, separators, 2);
    if (tokens.empty()) return;
    // Keys are compared in order, so a text listed twice in keys reports only its first index;
    // every matching line calls onValue again.
    for (size_t k = 0; k < keys.size(); ++k) {
      if (tokens[0] == keys[k]) {
        onValue(k, tokens.size() > 1 ? tokens[1] : std::string());
        return;
      }
    }
  });
}

bool ReadKeyValues(const std::string& path, const std::vector<std::string>& keys,
                   const OnKeyValue& onValue, std::string_view separators) {
  std::string bytes;
  if (!ReadSmallFile(path, bytes)) return false;
  ParseKeyValues(bytes, keys, onValue, separators);
  return true;
}

std::string FormatKeyValueLines(const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string out;
  for (const auto& [key, value] : lines) out += key + "=" + value + "\r\n";
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace cfg
