/*
 * Tells who may open a device file on POSIX systems: stat supplies owner and group ids, file type
 * and mode bits, and the ids become names through the user and group databases, or stay numbers.
 */
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "link/OpenError.h"

namespace serialerr {
namespace {

// Looks an entry up with a *_r function, growing the buffer as it asks.
template <typename Entry, typename Id, typename Lookup>
std::string NameOf(Id id, Lookup lookup, char* Entry::*name) {
  std::vector<char> buffer(4096);
  Entry entry{};
  Entry* found = nullptr;
  // The buffer starts at 4 KiB and doubles while the lookup reports ERANGE; once it exceeds 1 MiB
  // the numeric id is returned instead.
  while (lookup(id, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    if (buffer.size() > (1u << 20)) return std::to_string(id);
    buffer.resize(buffer.size() * 2);
  }
  return found == nullptr ? std::to_string(id) : std::string(found->*name);
}

char TypeLetter(mode_t mode) {
  if (S_ISCHR(mode)) return 'c';
  if (S_ISBLK(mode)) return 'b';
  if (S_ISDIR(mode)) return 'd';
  if (S_ISFIFO(mode)) return 'p';
  if (S_ISSOCK(mode)) return 's';
  return '-';
}

}  // namespace

SerialLibrary::Access AccessOf(const std::string& path) {
  struct stat st {};
  SerialLibrary::Access a;
  if (stat(path.c_str(), &st) != 0) return a;
  a.known = true;
  a.owner = NameOf<passwd>(st.st_uid, getpwuid_r, &passwd::pw_name);
  a.group = NameOf<group>(st.st_gid, getgrgid_r, &group::gr_name);
  a.systemGroup = st.st_gid == 0;
  a.type = TypeLetter(st.st_mode);
  // Keeps only the rwx bits of owner, group and others: a character device of mode 020660 gives
  // 0660.
  a.perms = st.st_mode & 0777u;
  return a;
}

}  // namespace serialerr
