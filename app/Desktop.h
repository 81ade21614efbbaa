#pragma once
#include <functional>
#include <string>

// The desktop services that the program asks for: opening a document or a web address with the
// user's default programs, and the warning sound.
class Desktop {
 public:
  // Result codes of an open. A result above 32 means success; the failures use the codes whose
  // texts the hyperlink label shows.
  static constexpr int kOpened = 33;           // handed to the default program
  static constexpr int kNoApplication = 31;    // no program takes it, or the opener failed
  static constexpr int kRefused = 5;           // not a web address: not opened at all
  static bool Succeeded(int result) { return result > 32; }

  // What became of an open: its result code and, for a failure, the opener's own reason where
  // it gave one (empty: the code's text says it). Called once, on the user-interface thread,
  // when the opener has answered: at once for the Windows shell, when the opener program has
  // ended on Linux (xdg-open may answer "no method available" only then). The caller guards
  // against having gone meanwhile.
  using Done = std::function<void(int result, const std::string& reason)>;

  virtual ~Desktop() = default;

  // Opens the document at path (a local file) with the default program for its type.
  virtual void OpenDocument(const std::string& path, Done done) = 0;

  // Opens a web address (UTF-8) in the default browser.
  virtual void OpenUrl(const std::string& url, Done done) = 0;

  // The exclamation sound.
  virtual void Beep() = 0;

  // The user's documents folder (UTF-8), where the settings files' dialogs first open; empty
  // when the system names none.
  virtual std::string DocumentsFolder() const { return {}; }
};
