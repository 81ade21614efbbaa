#pragma once
// The starting text files that an installed program copies into the user's folder, and how a
// newer installed version reaches that folder without ever replacing a file the user changed.
#include <string>

// Brings the user's folder filesDir up to date with the starting files of defaultsDir, file by
// file, and returns the number of files written:
//   - a file missing in filesDir (the first start, or one the user deleted) is copied;
//   - a file that still holds exactly what was last copied into it, which the user has therefore
//     never changed, is replaced by the installed version when that differs (an upgrade);
//   - any other file is the user's and is kept as it is.
// What was copied is remembered in recordFile (a hash of each file's bytes, by name), which the
// program keeps in its state folder. Without a record (empty recordFile, or a file that was
// there before the record) a file is kept, and it is recorded once it equals the installed
// version. filesDir is created when missing; a missing defaultsDir copies nothing.
int CopyStartingFiles(const std::string& defaultsDir, const std::string& filesDir,
                      const std::string& recordFile);
