#pragma once
#include <string>

// The desktop services that the program asks for: opening a document or a web address with the
// user's default programs, and the warning sound.
class Desktop {
 public:
  // Result codes of OpenUrl. A result above 32 means success; the failures use the codes whose
  // texts the hyperlink label shows.
  static constexpr int kOpened = 33;           // handed to the default browser
  static constexpr int kNoApplication = 31;    // no program takes the address
  static constexpr int kRefused = 5;           // not a web address: not opened at all
  static bool Succeeded(int result) { return result > 32; }

  virtual ~Desktop() = default;

  // Opens the document at path (a local file) with the default program for its type. Returns
  // false when no program could be started for it.
  virtual bool OpenDocument(const std::string& path) = 0;

  // Opens a web address (UTF-8) in the default browser; one of the codes above.
  virtual int OpenUrl(const std::string& url) = 0;

  // The exclamation sound.
  virtual void Beep() = 0;
};
