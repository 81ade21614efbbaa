#include "win32/Icon.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "res/Icon.h"

namespace win32 {
namespace {

void Put16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

bool ReadXpm(const char* const* xpm, Pixels& out) {
  int width = 0, height = 0, colours = 0, perPixel = 0;
  if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 ||
      width <= 0 || height <= 0 || colours <= 0 || perPixel <= 0 || width > 256 || height > 256)
    return false;
  std::map<std::string, uint32_t> palette;
  for (int i = 1; i <= colours; ++i) {
    const std::string line = xpm[i];
    if (line.size() < static_cast<size_t>(perPixel)) return false;
    const std::string key = line.substr(0, perPixel);
    const size_t c = line.find(" c ", perPixel - 1);
    if (c == std::string::npos) return false;
    const std::string colour = line.substr(c + 3);
    unsigned rgb = 0;
    if (colour == "None") {
      palette[key] = 0;
    } else if (colour.size() == 7 && std::sscanf(colour.c_str(), "#%6x", &rgb) == 1) {
      palette[key] = 0xFF000000u | rgb;
    } else {
      return false;
    }
  }
  out = Pixels{width, height, {}};
  for (int y = 0; y < height; ++y) {
    const char* row = xpm[1 + colours + y];
    if (std::strlen(row) != static_cast<size_t>(width * perPixel)) return false;
    for (int x = 0; x < width; ++x) {
      const auto it = palette.find(std::string(row + x * perPixel, perPixel));
      if (it == palette.end()) return false;
      out.argb.push_back(it->second);
    }
  }
  return true;
}

std::string IconImage(const Pixels& image) {
  std::string out;
  // BITMAPINFOHEADER; an icon's height counts the colour rows and the mask rows.
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.width));
  Put32(out, static_cast<uint32_t>(image.height * 2));
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  for (int i = 0; i < 6; ++i) Put32(out, 0);  // no compression; sizes and colours unused
  // The colour rows, from the bottom, in blue, green, red, alpha order.
  for (int y = image.height - 1; y >= 0; --y)
    for (int x = 0; x < image.width; ++x) Put32(out, image.argb[y * image.width + x]);
  // The mask rows, from the bottom, one bit a pixel (set: transparent), each row a whole number
  // of 32-bit words.
  const int rowBytes = (image.width + 31) / 32 * 4;
  for (int y = image.height - 1; y >= 0; --y) {
    std::string row(rowBytes, '\0');
    for (int x = 0; x < image.width; ++x)
      if ((image.argb[y * image.width + x] >> 24) == 0)
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

std::string IcoFile(const std::vector<Pixels>& images) {
  std::string head, body;
  Put16(head, 0);  // reserved
  Put16(head, 1);  // an icon
  Put16(head, static_cast<unsigned>(images.size()));
  size_t offset = 6 + 16 * images.size();
  for (const Pixels& image : images) {
    const std::string bits = IconImage(image);
    head.push_back(static_cast<char>(image.width & 0xFF));  // 256 is written as 0
    head.push_back(static_cast<char>(image.height & 0xFF));
    head.push_back(0);  // not a palette image
    head.push_back(0);
    Put16(head, 1);   // planes
    Put16(head, 32);  // bits per pixel
    Put32(head, static_cast<uint32_t>(bits.size()));
    Put32(head, static_cast<uint32_t>(offset));
    offset += bits.size();
    body += bits;
  }
  return head + body;
}

HICON AppIcon(int size) {
  Pixels image;
  if (!ReadXpm(size >= 32 ? res::MainIcon32() : res::MainIcon16(), image)) return nullptr;
  std::string bits = IconImage(image);
  return CreateIconFromResourceEx(reinterpret_cast<BYTE*>(&bits[0]), static_cast<DWORD>(bits.size()),
                                  TRUE, 0x00030000, image.width, image.height, LR_DEFAULTCOLOR);
}

}  // namespace win32
