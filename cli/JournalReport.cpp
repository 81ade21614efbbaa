/*
 * Formats journal entries for the journal command and parses its --since time. JSON and CSV carry
 * times as UTC text with milliseconds, and aligned lines carry local time; TimeParts gives the
 * broken-down time in either zone. JsonReader is a validator that builds nothing: IsJsonObject
 * uses it so that JournalJson embeds a stored record raw only when it is one whole object.
 * ParseSince builds a std::tm and turns it into seconds, refusing fields out of range and days the
 * month lacks.
 */
#include "cli/JournalReport.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "link/Json.h"
#include "cli/Report.h"

namespace cli {
namespace {

// "2026-12-17T14:52:59.123Z".
std::string UtcText(int64_t ms) {
  const std::tm parts = TimeParts(ms, true);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(((ms % 1000) + 1000) % 1000));
  return text;
}

// "2026-12-17 14:52:59", local.
std::string LocalText(int64_t ms) {
  const std::tm parts = TimeParts(ms, false);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

std::string CsvField(const std::string& text) {
  // A field is quoted only when it needs it, and each quote inside is doubled: a"b,c becomes
  // "a""b,c".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// A reader of one JSON value, to tell whether a stored record can stand in a row as it is.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}
  bool Object() {
    Blanks();
    // Only a top-level object counts; a valid array, string or number is refused.
    if (!Peek('{')) return false;
    if (!Value(0)) return false;
    Blanks();
    // Any non-blank text after the object makes the whole text fail.
    return i_ == s_.size();
  }

 private:
  // This caps recursion: nesting deeper than this is refused rather than followed.
  static constexpr int kDeepest = 64;
  bool Peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  void Blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  // Each matching character moves i_ on; on a mismatch i_ is left partway, which ends the whole
  // parse.
  bool Word(const char* word) {
    for (size_t k = 0; word[k] != '\0'; ++k, ++i_)
      if (i_ >= s_.size() || s_[i_] != word[k]) return false;
    return true;
  }
  bool Digits() {
    const size_t from = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > from;
  }
  // A lone 0 takes no more digits, so "01" reads as 0 and the caller then fails on the 1; "1." and
  // "-.5" fail because a fraction or exponent needs at least one digit.
  bool Number() {
    if (Peek('-')) ++i_;
    if (Peek('0')) {
      ++i_;
    } else if (!Digits()) {
      return false;
    }
    if (Peek('.')) {
      ++i_;
      if (!Digits()) return false;
    }
    if (Peek('e') || Peek('E')) {
      ++i_;
      if (Peek('+') || Peek('-')) ++i_;
      if (!Digits()) return false;
    }
    return true;
  }
  bool String() {
    ++i_;  // the opening quote
    while (i_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[i_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (i_ >= s_.size()) return false;
      const char e = s_[i_++];
      if (e == 'u') {
        for (int k = 0; k < 4; ++k, ++i_)
          if (i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_]))) return false;
      } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
        return false;
      }
    }
    return false;
  }
  bool Value(int depth) {
    Blanks();
    // The depth check is made before each value is read, nested or not.
    if (i_ >= s_.size() || depth > kDeepest) return false;
    const char c = s_[i_];
    if (c == '"') return String();
    if (c == 't') return Word("true");
    if (c == 'f') return Word("false");
    if (c == 'n') return Word("null");
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++i_;
      Blanks();
      // An empty {} or [] is accepted at once, with no members.
      if (Peek(close)) {
        ++i_;
        return true;
      }
      for (;;) {
        // Each object member must start with a string key and a colon; an array element is read as
        // a value straight away.
        if (c == '{') {
          Blanks();
          if (!Peek('"') || !String()) return false;
          Blanks();
          if (!Peek(':')) return false;
          ++i_;
        }
        if (!Value(depth + 1)) return false;
        Blanks();
        if (Peek(close)) {
          ++i_;
          return true;
        }
        // Trailing commas fail: after a comma, an object needs a key, and in an array a close
        // bracket is not a value.
        if (!Peek(',')) return false;
        ++i_;
      }
    }
    // Any other first character is tried as a number, so a stray letter fails there.
    return Number();
  }

  // The reader keeps a reference, so the text must outlive it; IsJsonObject meets this by using a
  // temporary within one expression.
  const std::string& s_;
  size_t i_ = 0;
};

// The seconds since 1970 of a broken-down time, local or UTC; false when it names no time.
bool SecondsOf(std::tm parts, bool utc, int64_t& seconds) {
  // A value of -1 lets mktime decide whether daylight saving applies to the local time.
  parts.tm_isdst = -1;
#ifdef _WIN32
  const std::time_t t = utc ? _mkgmtime(&parts) : std::mktime(&parts);
#else
  const std::time_t t = utc ? timegm(&parts) : std::mktime(&parts);
#endif
  // A result of -1 is always treated as a failure.
  if (t == static_cast<std::time_t>(-1)) return false;
  seconds = static_cast<int64_t>(t);
  return true;
}

}  // namespace

bool ParseSince(const std::string& given, int64_t nowMs, int64_t& ms) {
  std::string text = given;
  // A trailing Z or z selects UTC for both the parsing and the "today" of a time given alone.
  const bool utc = !text.empty() && (text.back() == 'Z' || text.back() == 'z');
  if (utc) text.pop_back();
  if (text.empty()) return false;
  // The n digits at text[at], as a number; -1 when they are not there.
  const auto number = [&text](size_t at, size_t n) {
    if (at + n > text.size()) return -1;
    int value = 0;
    for (size_t k = at; k < at + n; ++k) {
      if (text[k] < '0' || text[k] > '9') return -1;
      value = value * 10 + (text[k] - '0');
    }
    return value;
  };
  const auto is = [&text](size_t at, const char* chars) {
    return at < text.size() && std::string(chars).find(text[at]) != std::string::npos;
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  size_t clock = 0;  // where the time of day begins
  // For "2026-12-17 14:30" the dashes at 4 and 7 match and the time starts at 11. A non-digit
  // makes number give -1, which the range check further on refuses.
  if (text.size() >= 10 && is(4, "-") && is(7, "-")) {
    year = number(0, 4);
    month = number(5, 2);
    day = number(8, 2);
    // A bare date leaves the time of day at 00:00:00.
    if (text.size() == 10) clock = text.size();
    else if (is(10, " Tt")) clock = 11;
    else return false;
  } else {
    // "14:30Z" takes today's UTC date, and "14:30" takes today's local date.
    const std::tm today = TimeParts(nowMs, utc);
    year = today.tm_year + 1900;
    month = today.tm_mon + 1;
    day = today.tm_mday;
  }
  if (clock < text.size()) {
    const size_t left = text.size() - clock;
    // Only hh:mm (5 characters) or hh:mm:ss (8) is accepted: "2026-12-17T14:30:15" has 8
    // characters from 11.
    if ((left != 5 && left != 8) || !is(clock + 2, ":") || (left == 8 && !is(clock + 5, ":")))
      return false;
    hour = number(clock, 2);
    minute = number(clock + 3, 2);
    second = left == 8 ? number(clock + 6, 2) : 0;
  }
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return false;
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  int64_t seconds = 0;
  if (!SecondsOf(parts, utc, seconds)) return false;
  // A day that the month does not have (February 30) comes back as another.
  if (TimeParts(seconds * 1000, utc).tm_mday != day) return false;
  ms = seconds * 1000;
  return true;
}

std::vector<std::string> JournalLines(const std::vector<journal::Entry>& entries) {
  std::vector<std::vector<std::string>> rows;
  for (const journal::Entry& e : entries)
    rows.push_back({LocalText(e.atMs), OrDash(e.station), OrDash(e.port), OrDash(e.serial),
                    OrDash(e.result), e.error});
  std::vector<std::string> lines = Align(rows);
  // The error's column is empty for a unit that is ok: no blanks at the end of its line.
  for (std::string& line : lines)
    while (!line.empty() && line.back() == ' ') line.pop_back();
  return lines;
}

std::string JournalJson(const journal::Entry& e) {
  JsonObject o;
  o.Add("id", e.id).Add("station", e.station).Add("time", UtcText(e.atMs));
  o.Add("port", e.port).Add("device", e.device).Add("serial", e.serial).Add("result", e.result);
  o.AddBool("ok", e.ok).AddTextOrNull("error", e.error).Add("took_ms", e.tookMs);
  // A record that is not one whole object, whether empty, an array or plain text, is written as a
  // JSON string instead of raw.
  if (IsJsonObject(e.record)) {
    o.AddRaw("record", e.record);
  } else {
    o.Add("record", e.record);
  }
  return o.str();
}

std::string JournalCsvHeader() {
  // The column order must match the fields array in JournalCsvRow one for one.
  return "id,station,time,port,device,serial,result,ok,error,took_ms,record\r\n";
}

std::string JournalCsvRow(const journal::Entry& e) {
  // Times are UTC, as in JSON, and ok is written as the text true or false.
  const std::string fields[] = {std::to_string(e.id), e.station, UtcText(e.atMs), e.port,
                                e.device, e.serial, e.result, e.ok ? "true" : "false",
                                e.error, std::to_string(e.tookMs), e.record};
  std::string row;
  // The separator test works because the first field, the id's digits, is never empty.
  for (const std::string& f : fields) row += (row.empty() ? "" : ",") + CsvField(f);
  return row + "\r\n";
}

bool IsJsonObject(const std::string& text) { return JsonReader(text).Object(); }

}  // namespace cli
