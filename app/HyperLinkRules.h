#pragma once
// The hyperlink label's rules that need no window: its colours, the address it may open, the
// texts of its failure message and the rectangle that fits its text. Both faces' labels follow
// them.
#include <cstdint>
#include <string>

namespace hyperlink {

// A colour as 0x00BBGGRR: red in the low byte, then green, then blue.
using Color = uint32_t;

constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>(r & 0xFF) | static_cast<Color>(g & 0xFF) << 8 |
         static_cast<Color>(b & 0xFF) << 16;
}
constexpr int Red(Color c) { return static_cast<int>(c & 0xFF); }
constexpr int Green(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int Blue(Color c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr Color kLinkColor = Rgb(0, 0, 238);
constexpr Color kVisitedColor = Rgb(85, 26, 139);
// As a hover colour: the system's highlight colour, read when it is set.
constexpr Color kSystemHighlight = 0xFFFFFFFFu;

// The colour of the text: hover before visited before link.
constexpr Color TextColor(bool hover, bool visited, Color link, Color visitedColor, Color hoverColor) {
  return hover ? hoverColor : visited ? visitedColor : link;
}

// The web address to open for a label's address, or false when it is not one. http and https
// addresses are taken as they are; a bare host name, with an optional port and path, is opened
// as http. Anything else (a local path, another scheme, an option-like text, blanks or control
// characters) is refused.
bool ToWebAddress(const std::string& address, std::string& url);

// The text for an open's result code (the Windows shell's), and the whole message shown when an
// open fails: it names the address and gives the opener's reason, or else the code's text.
std::string OpenErrorText(int code);
std::string OpenErrorMessage(int code, const std::string& address, const std::string& reason = "");

// A rectangle in pixels: its top-left corner and its size.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// The rectangle of a label fitted to a text of the given size: centred text shrinks or grows
// the label evenly on both sides, right-aligned text keeps the right edge, any other keeps the
// left edge; vertically a centred label stays centred, any other keeps its top. Halves truncate
// toward zero.
Box FitBox(const Box& label, int textWidth, int textHeight, bool centred, bool right,
           bool vcentred);

}  // namespace hyperlink
