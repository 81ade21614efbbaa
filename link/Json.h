#pragma once
// A JSON object written on one line, fields in the order they are added.
#include <cstdint>
#include <string>

namespace modlink {

// The text as a JSON string, quotes included. Bytes that are not valid UTF-8 become U+FFFD, so
// the line stays valid JSON whatever a device or file holds.
std::string JsonString(const std::string& text);

class JsonObject {
 public:
  JsonObject& Add(const std::string& key, const std::string& text);
  JsonObject& Add(const std::string& key, const char* text) { return Add(key, std::string(text)); }
  JsonObject& Add(const std::string& key, int64_t number);
  JsonObject& AddBool(const std::string& key, bool value);
  JsonObject& Add(const std::string& key, const JsonObject& object);
  JsonObject& AddNull(const std::string& key);
  // A value already in JSON form (a number written as text, for instance).
  JsonObject& AddRaw(const std::string& key, const std::string& json);
  // An empty text, or no text at all, as null.
  JsonObject& AddTextOrNull(const std::string& key, const std::string& text);

  std::string str() const { return "{" + body_ + "}"; }

 private:
  std::string body_;
};

}  // namespace modlink
