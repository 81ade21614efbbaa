/*
 * Shared by both platforms' saves: the hidden temporary name a save writes first, and the message
 * for a failed write, which falls back to the path as given when it cannot be made absolute.
 */
#include "config/TextFile.h"

#include <filesystem>

#include "config/Paths.h"

namespace cfg {

std::string TemporaryPathOf(const std::string& path) {
  const size_t slash = LastSeparator(path);
  // With no separator the whole path is the name: "Tesmar.ini" becomes ".Tesmar.ini.saving", and
  // "a/Tesmar.ini" becomes "a/.Tesmar.ini.saving".
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + "." + path.substr(name) + ".saving";
}

std::string FailureDetail(const std::string& path, int error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path full = fs::absolute(fs::u8path(path), ec);
  return (ec ? path : full.lexically_normal().u8string()) + "\n" + SystemReason(error);
}

}  // namespace cfg
