#pragma once
// The line, token and number rules shared by every text file beside the executable, and the
// writer that replaces such a file. Texts are bytes in code page 936 and are never converted here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/TextFile.h"

namespace cfg {

// Separators of the profile, saved settings and support information files.
constexpr std::string_view kSeparators = "= ";
// The type list file adds the comma.
constexpr std::string_view kTypeListSeparators = "=, ";

// Cuts a line into tokens at runs of separator bytes; separators before the first token are
// skipped, so there are never empty tokens. onToken returns false to stop early.
void ForEachToken(std::string_view line, std::string_view separators,
                  const std::function<bool(std::string_view token)>& onToken);

// The first maxTokens tokens of a line (all of them by default).
std::vector<std::string> SplitTokens(std::string_view line, std::string_view separators,
                                     size_t maxTokens = SIZE_MAX);

// The byte-order mark that some editors put before UTF-8 text. The files are code page 936 and
// are never written with one; a reader skips it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Calls onLine for each line of bytes, after a leading byte-order mark: a line ends at CR LF (the
// files' own line end), at LF, or at a CR alone, the last line needs no line end. No value of
// these files can hold a CR (they are single-line fields, numbers and names), so a CR alone only
// ever comes from an editor that ends lines with it or from a conversion that doubled it (CR CR
// LF): either way it meant a line's end.
void ForEachLine(std::string_view bytes, const std::function<void(std::string_view line)>& onLine);

// Reads a file (see ReadSmallFile: at most kMaxFileBytes) and calls onLine for each line.
// Returns false when the file cannot be read: missing, a folder, no permission, too large.
bool ReadLines(const std::string& path, const std::function<void(std::string_view line)>& onLine);

// Reads a decimal integer the way the standard conversion does: leading white space, an
// optional sign, digits up to the first other byte; 0 without digits. Values beyond the signed
// 32-bit range saturate at its ends.
int32_t ToInt(std::string_view text);

// Reads a decimal fraction the way the standard string-to-double conversion does; 0 when the
// text does not start with a number.
double ToDouble(std::string_view text);

// Reads key-value text with the given separators. For each line whose first token equals one
// of keys (byte for byte), onValue gets the key's index and the line's next token (empty when
// there is none).
using OnKeyValue = std::function<void(size_t keyIndex, const std::string& value)>;
void ParseKeyValues(std::string_view bytes, const std::vector<std::string>& keys,
                    const OnKeyValue& onValue, std::string_view separators = kSeparators);

// The same for a file; returns false when it cannot be read (see ReadLines).
bool ReadKeyValues(const std::string& path, const std::vector<std::string>& keys,
                   const OnKeyValue& onValue, std::string_view separators = kSeparators);

// "key=value" CR LF for each pair, in order.
std::string FormatKeyValueLines(const std::vector<std::pair<std::string, std::string>>& lines);

// True when the texts are equal with ASCII letters compared regardless of case ("com3" and
// "COM3"); other bytes are compared as they stand.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// True when name can stand as a file name in the program's folder: not empty, no path separator,
// not "." or "..", no NUL byte.
bool IsPlainFileName(std::string_view name);

}  // namespace cfg
