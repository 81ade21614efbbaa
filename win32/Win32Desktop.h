#pragma once
// The desktop services through the Windows shell: the user's default programs and the system's
// sound.
#include "win32/Win32Api.h"

#include <memory>
#include <string>
#include <vector>

#include "app/Desktop.h"

class UiDispatcher;

namespace win32 {

class Win32Desktop : public Desktop {
 public:
  // How long an opener that the shell started is watched: one that ends with a failure within
  // this time opened nothing, although the shell had answered yes (Wine's winebrowser, when it
  // cannot start the Linux desktop's opener); one still running then, or ended without a
  // failure, is taken to have opened it. Where the shell would hand the target to Wine's
  // winebrowser, which does not wait for the Linux desktop's xdg-open, xdg-open is run instead
  // and awaited, as the Linux window does.
  static constexpr DWORD kOpenerWatchMs = 3000;

  // linuxOpener: the Linux program (and its first arguments) that opens a target under Wine.
  explicit Win32Desktop(std::vector<std::string> linuxOpener = {"xdg-open"});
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
  // (kNoApplication and what it ended with) or not. Under Wine, where winebrowser is the shell's
  // opener, the answer is the Linux desktop's xdg-open's.
  void OpenDocument(const std::string& path, Done done) override;
  // Opens only http and https addresses with a host; others are refused without a try.
  void OpenUrl(const std::string& url, Done done) override;
  void Beep() override;
  std::string DocumentsFolder() const override;

 private:
  struct Watch;
  void Open(const std::string& target, bool isDocument, Done done);
  // Under Wine, where the shell's own opener tells nothing: the Linux desktop's opener.
  void OpenOnLinux(const std::string& argument, bool watched, Done done);
  std::shared_ptr<Watch> watch_;
  std::vector<std::string> linuxOpener_;
};

}  // namespace win32
