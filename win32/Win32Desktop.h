#pragma once
// The desktop services through the Windows shell: the user's default programs and the system's
// sound.
#include "win32/Win32Api.h"

#include <memory>

#include "app/Desktop.h"

class UiDispatcher;

namespace win32 {

class Win32Desktop : public Desktop {
 public:
  // How long an opener that the shell started is watched: one that ends with a failure within
  // this time opened nothing, although the shell had answered yes (Wine's winebrowser, when it
  // cannot start the Linux desktop's opener); one still running then, or ended without a
  // failure, is taken to have opened it. (Wine 8's winebrowser does not wait for xdg-open: a
  // Linux desktop that has no program for the file is not told by its status.)
  static constexpr DWORD kOpenerWatchMs = 3000;

  Win32Desktop();
  ~Win32Desktop() override;
  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

  // Where the answers of the watched openers go (the window's thread); none: the shell's answer
  // alone counts, at once, and no opener is watched. The window's dispatcher is taken away
  // before the window goes.
  void SetDispatcher(UiDispatcher* dispatcher);

  // The shell's "open" on the file. A refusal of the shell is done's at once, as the shell's
  // result code (2 file not found, 31 no program, ...); with a dispatcher, an opener that the
  // shell started is watched, and done learns on the window's thread whether it failed
  // (kNoApplication and what it ended with) or not.
  void OpenDocument(const std::string& path, Done done) override;
  // Opens only http and https addresses with a host; others are refused without a try.
  void OpenUrl(const std::string& url, Done done) override;
  void Beep() override;
  std::string DocumentsFolder() const override;

 private:
  struct Watch;
  void Open(const std::string& target, Done done);
  std::shared_ptr<Watch> watch_;
};

}  // namespace win32
