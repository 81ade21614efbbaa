#pragma once
// The line, token and number rules shared by every text file beside the executable, and the
// writer that replaces such a file. Texts are bytes in code page 936 and are never converted here.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cfg {

// Separators of the profile, saved settings and support information files.
constexpr std::string_view kSeparators = "= ";
// The type list file adds the comma.
constexpr std::string_view kTypeListSeparators = "=, ";

// Cuts a line into tokens at runs of separator bytes; separators before the first token are
// skipped, so there are never empty tokens.
std::vector<std::string> SplitTokens(std::string_view line, std::string_view separators);

// Reads a file line by line: a line ends at LF, a CR before the LF is dropped, the last line
// needs no line end. Returns false when the file cannot be opened (a missing file, a folder,
// no permission, an unsafe file name).
bool ReadLines(const std::string& path, const std::function<void(std::string_view line)>& onLine);

// Reads a decimal integer the way the standard conversion does: leading white space, an
// optional sign, digits up to the first other byte; 0 without digits. Values beyond the signed
// 32-bit range saturate at its ends.
int32_t ToInt(std::string_view text);

// Reads a decimal fraction the way the standard string-to-double conversion does; 0 when the
// text does not start with a number.
double ToDouble(std::string_view text);

// Reads a key-value file with the given separators. For each line whose first token equals one
// of keys (byte for byte), onValue gets the key's index and the line's next token (empty when
// there is none). Returns false when the file cannot be opened.
bool ReadKeyValues(const std::string& path, const std::vector<std::string>& keys,
                   const std::function<void(size_t keyIndex, const std::string& value)>& onValue,
                   std::string_view separators = kSeparators);

// "key=value" CR LF for each pair, in order.
std::string FormatKeyValueLines(const std::vector<std::pair<std::string, std::string>>& lines);

// Replaces the file whole: writes a new file in the same folder, flushes it to the disk, then
// renames it over the old one. On any failure the old file is left as it was and false returned.
bool WriteFileAtomic(const std::string& path, const std::string& bytes);

// Creates the file with these bytes unless a file of that name is there already, which is never
// replaced. The bytes go to a temporary file first, so that the name never stands for a partly
// written file. Returns true when this call created the file.
bool CreateFileOnce(const std::string& path, const std::string& bytes);

// True when name can stand as a file name in the program's folder: not empty, no path separator,
// not "." or "..", no NUL byte.
bool IsPlainFileName(std::string_view name);

}  // namespace cfg
