#include "config/StartingFiles.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>

#include "config/KeyValue.h"
#include "config/TextFile.h"

namespace fs = std::filesystem;

namespace {

constexpr char kRecordHeader[] =
    "# Tesmar: the starting files last copied into the settings folder, one \"hash name\" a line";
constexpr size_t kHashDigits = 16;

// FNV-1a of 64 bits, in hexadecimal digits: it tells a copy that the user changed from the one
// made, and needs to guard against nothing else.
std::string HashOf(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  std::string text(kHashDigits, '0');
  for (size_t i = kHashDigits; i-- > 0; h >>= 4) text[i] = "0123456789abcdef"[h & 0xF];
  return text;
}

using Record = std::map<std::string, std::string>;  // file name -> hash of the bytes copied

// A damaged record loses only the lines it spoils: a file without its line is kept.
Record ReadRecord(const std::string& file) {
  Record record;
  if (file.empty()) return record;
  cfg::ReadLines(file, [&record](std::string_view line) {
    if (line.size() > kHashDigits + 1 && line[kHashDigits] == ' ' &&
        line.find_first_not_of("0123456789abcdef") == kHashDigits)
      record[std::string(line.substr(kHashDigits + 1))] = std::string(line.substr(0, kHashDigits));
  });
  return record;
}

// A record that cannot be written costs only the upgrade of the files it would have named.
void WriteRecord(const std::string& file, const Record& record) {
  std::string text = std::string(kRecordHeader) + "\n";
  for (const auto& [name, hash] : record) text += hash + " " + name + "\n";
  std::error_code ec;
  fs::create_directories(fs::u8path(file).parent_path(), ec);
  cfg::WriteFileAtomic(file, text);
}

}  // namespace

int CopyStartingFiles(const std::string& defaultsDir, const std::string& filesDir,
                      const std::string& recordFile) {
  std::error_code ec;
  fs::create_directories(fs::u8path(filesDir), ec);
  // A start that was killed while it wrote may have left temporary files.
  if (!recordFile.empty()) cfg::RemoveStaleTemporary(recordFile);
  Record record = ReadRecord(recordFile);
  bool recordChanged = false;
  int written = 0;
  for (fs::directory_iterator it(fs::u8path(defaultsDir), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code kindError;
    std::string installed;
    if (!it->is_regular_file(kindError) || !cfg::ReadSmallFile(it->path().u8string(), installed))
      continue;
    const std::string name = it->path().filename().u8string();
    const fs::path targetPath = fs::u8path(filesDir) / it->path().filename();
    const std::string target = targetPath.u8string();
    const std::string hash = HashOf(installed);
    cfg::RemoveStaleTemporary(target);
    std::string present;
    const bool there = cfg::ReadSmallFile(target, present);
    bool wrote = false;
    if (!there) {
      // Missing; a file that is there but cannot be read is never replaced.
      wrote = cfg::CreateFileOnce(target, installed);
    } else if (present != installed) {
      // The copy as it was made: replaced, unless it is a link, which would become a file.
      const auto copied = record.find(name);
      wrote = copied != record.end() && copied->second == HashOf(present) &&
              fs::is_regular_file(fs::symlink_status(targetPath, kindError)) &&
              cfg::WriteFileAtomic(target, installed);
    }
    if (wrote) ++written;
    // A name that a line cannot hold is never recorded, and so never replaced.
    const bool holdsInstalled = wrote || (there && present == installed);
    if (holdsInstalled && name.find_first_of("\r\n") == std::string::npos &&
        record[name] != hash) {
      record[name] = hash;
      recordChanged = true;
    }
  }
  if (recordChanged && !recordFile.empty()) WriteRecord(recordFile, record);
  return written;
}
