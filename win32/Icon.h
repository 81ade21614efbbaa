#pragma once
// The application icon (res/Icon.h, XPM text) as Windows icons: the window's icons and the
// icon control's are made from it at run time, and the executable's icon resource
// (res/Tesmar.ico) holds the same images.
#include "win32/Win32Api.h"

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

// An image's pixels, row by row from the top, each 0xAARRGGBB; alpha is 0 or 255.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

// Reads an XPM image whose colours are "#rrggbb" or "None" (transparent); false for anything
// else.
bool ReadXpm(const char* const* xpm, Pixels& out);

// The image as an icon resource's image: a 32-bit bitmap with its transparency mask.
std::string IconImage(const Pixels& image);

// A .ico file of the images.
std::string IcoFile(const std::vector<Pixels>& images);

// The application icon in the given size (32 or 16); nullptr when it cannot be made.
HICON AppIcon(int size);

}  // namespace win32
