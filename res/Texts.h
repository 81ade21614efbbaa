#pragma once
// The program's texts in its two languages, Simplified Chinese and English: every text that the
// windows, their boxes and tool tips, the status labels and tesmar-cli show has an id
// (res/TextIds.h, made from the catalog res/lang/en.po). Free of any toolkit: every face takes
// its words from here.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "res/TextIds.h"

namespace text {

enum class Lang { Zh, En };

// The language of this process's texts: Chinese until SetCurrent says otherwise. Set it once at
// the start, before other threads run.
Lang Current();
void SetCurrent(Lang lang);

// An entry's text.
const char* Get(Id id, Lang lang);
inline const char* T(Id id) { return Get(id, Current()); }
// An entry's text with its placeholders %1 .. %9 replaced by the arguments in order.
std::string Format(Id id, std::initializer_list<std::string_view> args, Lang lang);
inline std::string F(Id id, std::initializer_list<std::string_view> args) {
  return Format(id, args, Current());
}

// Outside text (a value, a file's path, a port's name, what a module or a device reports) as a
// message shows it: each control character is written out as \r, \n, \t or \xNN (\u0080 ..
// \u009F for those of UTF-8), so that none can hide in a message or move a terminal's cursor
// over it. Everything else stands as it is. Every message that shows such text passes it here.
std::string Visible(std::string_view outside);

// A value from outside (an argument, a value of a file) as a message quotes it: as it is up to
// kQuotedChars characters; a longer one cut there, on a character's boundary, and followed by
// "…", so that a message stays a line however long the value is.
constexpr size_t kQuotedChars = 64;
std::string Quoted(std::string_view outside);

// A text of the window's resources (the layouts, the menus), named by its Chinese text: the
// catalog's text in lang. A text that is no entry's Chinese text stands as it is.
std::string Translate(std::string_view zh, Lang lang);
inline std::string Tr(std::string_view zh) { return Translate(zh, Current()); }
// True when zh is the Chinese text of an entry.
bool InCatalog(std::string_view zh);

// The language that a locale's name asks for: Chinese for "zh" and "zh_..." (zh_CN.UTF-8,
// zh_TW), fallback for an empty name, "C" and "POSIX" (and their ".UTF-8" forms), English for
// any other.
Lang FromLocaleName(std::string_view name, Lang fallback);
// The user's language: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// decides; when none is, the user's interface language on Windows, the fallback elsewhere.
Lang UsersLanguage(Lang fallback);
// The locale name that a command line's last --lang LANG or --lang=LANG gives; empty when none
// does.
std::string LanguageArgument(const std::vector<std::string>& args);

}  // namespace text
