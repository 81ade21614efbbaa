#include "app/HyperLinkRules.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "res/Texts.h"

namespace hyperlink {
namespace {

bool IsAsciiAlnum(unsigned char c) { return std::isalnum(c) != 0 && c < 0x80; }

// Printable, and not a byte that a shell, a URL or a command line would read specially.
bool SafeByte(unsigned char c) {
  // Spaces, control bytes and DEL are refused here; bytes from 0x80 up pass.
  if (c <= 0x20 || c == 0x7F) return false;
  return c != '"' && c != '\\' && c != '<' && c != '>' && c != '`';
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    // Only the text is lowered, so every prefix passed must be written in lower case.
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// host[:port] followed by nothing or by "/", "?" or "#" and the rest.
bool IsBareHost(const std::string& address) {
  const size_t end = address.find_first_of("/?#");
  const std::string authority = address.substr(0, end);
  const size_t colon = authority.find(':');
  const std::string host = authority.substr(0, colon);
  // The host must start with an ASCII letter or digit, so "-x" or ".x" is refused.
  if (host.empty() || !IsAsciiAlnum(static_cast<unsigned char>(host[0]))) return false;
  for (unsigned char c : host) {
    // Bytes from 0x80 up are let through, so a non-ASCII host name passes.
    if (!IsAsciiAlnum(c) && c != '.' && c != '-' && c < 0x80) return false;
  }
  if (colon == std::string::npos) return true;
  const std::string port = authority.substr(colon + 1);
  // The port is any one to five digits, with no range check: "host:99999" passes, "host:" and
  // "host:8a" do not.
  if (port.empty() || port.size() > 5) return false;
  for (unsigned char c : port) {
    if (!std::isdigit(c)) return false;
  }
  return true;
}

}  // namespace

bool ToWebAddress(const std::string& address, std::string& url) {
  if (address.empty()) return false;
  for (unsigned char c : address) {
    if (!SafeByte(c)) return false;
  }
  for (const char* scheme : {"http://", "https://"}) {
    if (!StartsWithNoCase(address, scheme)) continue;
    const std::string rest = address.substr(std::char_traits<char>::length(scheme));
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return false;
    url = address;
    return true;
  }
  // Another scheme fails here, because its colon is read as a port: "mailto:x" has the port "x".
  if (!IsBareHost(address)) return false;
  url = "http://" + address;
  return true;
}

std::string OpenErrorText(int code) {
  switch (code) {
    case 0: return "The operating system is out\nof memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied\naccess to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26: return "A sharing violation occurred. ";
    case 27: return "The filename association is\nincomplete or invalid.";
    case 28: return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30:
      return "The DDE transaction could not\nbe completed because other DDE transactions\n"
             "were being processed.";
    case 31: return "There is no application associated\nwith the given filename extension.";
    case 32: return "The specified dynamic-link library was not found.";
    default: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "Unknown Error (%d) occurred.", code);
      return buffer;
    }
  }
}

std::string OpenErrorMessage(int code, const std::string& address, const std::string& reason) {
  return text::F(text::Id::LinkNotOpened, {address, reason.empty() ? OpenErrorText(code) : reason});
}

Box FitBox(const Box& label, int textWidth, int textHeight, bool centred, bool right,
           bool vcentred) {
  int left = label.x, top = label.y;
  int w = label.width, h = label.height;
  if (vcentred) {
    // Example: a label 20 high with text 13 high gives d = 3, so top moves down 3 and the height
    // becomes 14, one more than the text.
    const int d = (h - textHeight) / 2;
    top += d;
    h -= 2 * d;
  } else {
    h = textHeight;
  }
  if (centred) {
    // Example: a label 100 wide with text 61 wide gives d = 19, so left moves by 19 and the width
    // becomes 62. Text wider than the label makes d negative and grows the label on both sides.
    const int d = (w - textWidth) / 2;
    left += d;
    w -= 2 * d;
  } else if (right) {
    // The right edge stays at x + width, and the box takes the text's width.
    left += w - textWidth;
    w = textWidth;
  } else {
    w = textWidth;
  }
  return Box{left, top, w, h};
}

}  // namespace hyperlink
