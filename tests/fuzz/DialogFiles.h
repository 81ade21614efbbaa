#pragma once
// The main dialog's start-up on in-memory controls, over a private folder that holds a good set
// of text files: a fuzz target puts its input in place of one of them and starts the dialog.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/FakeUi.h"

namespace fuzz {

// The folder, ending in "/"; made on first use and removed when the process ends.
const std::string& Folder();

// Writes the input as the file of that name in the folder, then runs the main dialog's start-up
// on the given (fresh) controls, which it reads all four files into.
void StartDialogWith(const char* name, const uint8_t* data, size_t size, FakeUi& ui);

}  // namespace fuzz
