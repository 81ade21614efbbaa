/*
 * Looks up the program's texts by id or by Chinese text in kEntries, fills %1 .. %9 placeholders,
 * writes out control characters of outside text, cuts long quoted values on a UTF-8 boundary and
 * works out the language from the command line, the locale variables or the system. The current
 * language is one process-wide atomic that T, F and Tr read on each call, and the Chinese-to-index
 * map is built on the first Translate or InCatalog.
 */
#include "res/Texts.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "res/TextTable.h"

namespace text {

// The user's interface language where the system has one besides the locale's variables
// (TextsWin.cpp); an empty name elsewhere (TextsPosix.cpp).
std::string SystemLanguageName();

namespace {

std::atomic<Lang> current{Lang::Zh};

const std::unordered_map<std::string_view, int>& ByChinese() {
  static const std::unordered_map<std::string_view, int> index = [] {
    std::unordered_map<std::string_view, int> m;
    // emplace keeps the first index when two entries share a Chinese text.
    for (int i = 0; i < kIdCount; ++i) m.emplace(kEntries[i].zh, i);
    return m;
  }();
  return index;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

Lang Current() { return current.load(); }
void SetCurrent(Lang lang) { current.store(lang); }

const char* Get(Id id, Lang lang) {
  // No range check: id must lie below kIdCount.
  const Entry& e = kEntries[static_cast<int>(id)];
  return lang == Lang::Zh ? e.zh : e.en;
}

std::string Format(Id id, std::initializer_list<std::string_view> args, Lang lang) {
  const std::string_view pattern = Get(id, lang);
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // %1 takes args[0]; a placeholder without its argument vanishes, so "%1-%2" with {"a"} gives
    // "a-". A '%' before anything but 1 .. 9 stays as it is.
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
      if (n < args.size()) out.append(*(args.begin() + n));
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Quoted(std::string_view outside) {
  size_t chars = 0;
  for (size_t i = 0; i < outside.size(); ++i) {
    // Continuation bytes (10xxxxxx) are skipped, so only a character's first byte is counted.
    if ((static_cast<unsigned char>(outside[i]) & 0xC0) == 0x80) continue;  // within a character
    // The text is cut before the 65th character's first byte: 70 ASCII letters give 64 and "…",
    // while exactly 64 stay whole.
    if (chars++ == kQuotedChars) return std::string(outside.substr(0, i)) + "…";
  }
  return std::string(outside);
}

std::string Visible(std::string_view outside) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(outside.size());
  for (size_t i = 0; i < outside.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(outside[i]);
    const unsigned char next = i + 1 < outside.size() ? static_cast<unsigned char>(outside[i + 1]) : 0;
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080 .. U+009F
      out += {'\\', 'u', '0', '0', kHex[next >> 4], kHex[next & 0xF]};
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Translate(std::string_view zh, Lang lang) {
  if (lang == Lang::Zh) return std::string(zh);
  const auto it = ByChinese().find(zh);
  return it == ByChinese().end() ? std::string(zh) : kEntries[it->second].en;
}

bool InCatalog(std::string_view zh) { return ByChinese().count(zh) != 0; }

Lang FromLocaleName(std::string_view name, Lang fallback) {
  if (name == "zh" || StartsWith(name, "zh_") || StartsWith(name, "zh-") ||
      StartsWith(name, "zh.")) {
    return Lang::Zh;
  }
  const std::string_view base = name.substr(0, name.find('.'));
  // The encoding is dropped first: "C.UTF-8" falls back, "en_US.UTF-8" gives English.
  if (base.empty() || base == "C" || base == "POSIX") return fallback;
  return Lang::En;
}

Lang UsersLanguage(Lang fallback) {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first set, non-empty variable decides even when it falls back: LC_ALL=C with
    // LANG=zh_CN.UTF-8 gives the fallback.
    if (value != nullptr && *value != '\0') return FromLocaleName(value, fallback);
  }
  return FromLocaleName(SystemLanguageName(), fallback);
}

std::string LanguageArgument(const std::vector<std::string>& args) {
  std::string language;
  for (size_t i = 0; i < args.size(); ++i) {
    // Each match overwrites, so the last wins; "--lang=" empties an earlier value, and a trailing
    // "--lang" with nothing after it is ignored.
    if (args[i].rfind("--lang=", 0) == 0) {
      language = args[i].substr(7);
    } else if (args[i] == "--lang" && i + 1 < args.size()) {
      language = args[++i];
    }
  }
  return language;
}

}  // namespace text
