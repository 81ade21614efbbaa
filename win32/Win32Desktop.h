#pragma once
// The desktop services through the Windows shell: the user's default programs and the system's
// sound.
#include "win32/Win32Api.h"

#include "app/Desktop.h"

namespace win32 {

class Win32Desktop : public Desktop {
 public:
  // The shell's "open" on the file; done learns its answer at once, a failure as the shell's
  // result code (2 file not found, 31 no program, ...).
  void OpenDocument(const std::string& path, Done done) override;
  // Opens only http and https addresses with a host; others are refused without a try.
  void OpenUrl(const std::string& url, Done done) override;
  void Beep() override;
  std::string DocumentsFolder() const override;
};

}  // namespace win32
