#pragma once
// The journal's stores behind OpenJournal: each lives in a file of its own, which the build
// leaves out where its library is not to be had (then OpenJournal says so).
#include <memory>
#include <string>

#include "link/Journal.h"

namespace journal {

// The format of the journal's table that this program writes; a journal of a higher format was
// made by a newer program and is left alone.
constexpr int kFormat = 1;

// create: make the file (SQLite) and the table when missing; otherwise a missing file is an error.
std::unique_ptr<Journal> OpenSqliteJournal(const std::string& path, bool create, std::string& error);
std::unique_ptr<Journal> OpenPostgresJournal(const std::string& uri, bool create, std::string& error);

// uri as it may be shown: its password, whether in the address or among its parameters, left out.
std::string WithoutPassword(const std::string& uri);

}  // namespace journal
