#pragma once
// A private folder for a test, removed with everything in it at the end.
#include <filesystem>
#include <random>
#include <string>

class TempDir {
 public:
  TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    std::random_device random;
    // create_directory() makes the folder only when no other has its name: the folder is ours.
    for (int attempt = 0; attempt < 100 && path_.empty() && !ec; ++attempt) {
      const fs::path dir = base / ("tesmar-test-" + std::to_string(random()));
      if (fs::create_directory(dir, ec)) {
        fs::permissions(dir, fs::perms::owner_all, ec);
        path_ = dir.u8string() + "/";
      }
    }
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(std::filesystem::u8path(path_), ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending in "/".
  const std::string& path() const { return path_; }
  // Number of entries in the folder.
  int Count() const {
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(std::filesystem::u8path(path_));
         it != std::filesystem::directory_iterator(); ++it)
      ++n;
    return n;
  }

 private:
  std::string path_;
};
