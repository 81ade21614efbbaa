#pragma once
// Checks tesmar-cli's JSON records against the published schema (docs/tesmar-cli.schema.json)
// with Python's jsonschema (tests/cli/check_schema.py). POSIX only: it starts a process.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

#ifndef TESMAR_SCHEMA
#error "TESMAR_SCHEMA, TESMAR_SCHEMA_CHECK and TESMAR_PYTHON come from tests/cli/CMakeLists.txt"
#endif

// Every line of records is a record that the schema accepts; the failure names each one that is
// not, and why.
inline ::testing::AssertionResult MatchesSchema(const std::string& records) {
  TempDir dir;
  const std::string file = dir.path() + "records.jsonl";
  std::ofstream(file, std::ios::binary) << records;
  const std::string command = std::string("'") + TESMAR_PYTHON + "' '" + TESMAR_SCHEMA_CHECK +
                              "' '" + TESMAR_SCHEMA + "' '" + file + "' 2>&1";
  FILE* run = popen(command.c_str(), "r");
  if (run == nullptr) return ::testing::AssertionFailure() << "cannot run " << command;
  std::string said;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, run)) > 0;) said.append(buffer, n);
  const int status = pclose(run);
  if (status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the records do not match " << TESMAR_SCHEMA << " (" << TESMAR_PYTHON
         << " with jsonschema; scripts/setup.sh installs python3-jsonschema):\n"
         << said;
}
