#pragma once
// The desktop services through the Windows shell: the user's default programs and the system's
// sound.
#include "win32/Win32Api.h"

#include "app/Desktop.h"

namespace win32 {

class Win32Desktop : public Desktop {
 public:
  // The window that owns the message box of a document that does not open.
  void SetOwner(HWND owner) { owner_ = owner; }

  // The shell's "open" on the file. The one document that the program opens is its manual:
  // when nothing opens it, a message box names the file and the system's reason.
  bool OpenDocument(const std::string& path) override;
  // Opens only http and https addresses with a host; others are refused without a try. A
  // failure is the shell's result code (2 file not found, 31 no program, ...).
  int OpenUrl(const std::string& url) override;
  void Beep() override;

 private:
  HWND owner_ = nullptr;
};

}  // namespace win32
