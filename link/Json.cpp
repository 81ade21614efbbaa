/*
 * Builds single-line JSON text. JsonString walks the input one UTF-8 sequence at a time. It
 * escapes quotes, backslashes and control bytes, and turns each invalid byte into U+FFFD. Every
 * typed adder of JsonObject formats its value and passes it to AddRaw, which appends a "key":value
 * pair to body_. str wraps that body in braces.
 */
#include "link/Json.h"

#include <cstdio>

namespace modlink {
namespace {

// The length of the valid UTF-8 sequence at text[i], or 0.
size_t Utf8Length(const std::string& text, size_t i) {
  // The lead byte gives the sequence length, its payload bits and the smallest code point that
  // length may carry. Overlong forms, surrogates and values past U+10FFFF count as invalid, so C0
  // 80 (zero in two bytes) yields 0.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  size_t n = 0;
  unsigned min = 0;
  unsigned cp = 0;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) { n = 2; min = 0x80; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { n = 3; min = 0x800; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { n = 4; min = 0x10000; cp = c & 0x07; }
  else return 0;
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      // Only the one bad byte is skipped, so the byte after it is tried afresh as the start of a
      // sequence.
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out + "\"";
}

JsonObject& JsonObject::AddRaw(const std::string& key, const std::string& json) {
  // A comma goes before every pair but the first; keys are not checked for duplicates.
  if (!body_.empty()) body_ += ",";
  body_ += JsonString(key) + ":" + json;
  return *this;
}

JsonObject& JsonObject::Add(const std::string& key, const std::string& text) {
  return AddRaw(key, JsonString(text));
}
JsonObject& JsonObject::Add(const std::string& key, int64_t number) {
  return AddRaw(key, std::to_string(number));
}
JsonObject& JsonObject::AddBool(const std::string& key, bool value) {
  return AddRaw(key, value ? "true" : "false");
}
JsonObject& JsonObject::Add(const std::string& key, const JsonObject& object) {
  return AddRaw(key, object.str());
}
JsonObject& JsonObject::AddNull(const std::string& key) { return AddRaw(key, "null"); }
JsonObject& JsonObject::AddTextOrNull(const std::string& key, const std::string& text) {
  return text.empty() ? AddNull(key) : Add(key, text);
}

}  // namespace modlink
