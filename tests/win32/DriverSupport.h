#pragma once
// What the drivers of the window tests share: their report of each step, waiting for what the
// window shows, reading a window's text across processes, clicking, and keeping a screenshot.
#include "win32/Win32Api.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "win32/Texts.h"

namespace driver {

// The steps that failed so far.
inline int failures = 0;

// One line a step: "ok: what" or "FAILED: what: detail".
inline void Report(bool ok, const std::string& what, const std::string& detail = std::string()) {
  std::printf("%s: %s%s%s\n", ok ? "ok" : "FAILED", what.c_str(), detail.empty() ? "" : ": ",
              detail.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

// Polls until the condition holds; false after the seconds have passed.
inline bool WaitFor(const std::function<bool()>& condition, int seconds) {
  const ULONGLONG deadline = GetTickCount64() + 1000ull * seconds;
  while (!condition()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(50);
  }
  return true;
}

// A window's text: WM_GETTEXT is carried across processes.
inline std::string TextOf(HWND w) {
  wchar_t buffer[1024] = L"";
  SendMessageTimeoutW(w, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                      5000, nullptr);
  return win32::FromControl(buffer);
}

inline void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

// The window as it is on the screen, as a 24-bit BMP file.
inline bool Screenshot(HWND w, const std::wstring& path) {
  RECT r;
  GetWindowRect(w, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC window = GetWindowDC(w), memory = CreateCompatibleDC(window);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY) != FALSE;
  GdiFlush();
  const DWORD size = static_cast<DWORD>(((width * 3 + 3) & ~3) * height);
  BITMAPFILEHEADER file{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  file.bfSize = file.bfOffBits + size;
  std::ofstream out(path.c_str(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), size);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(w, window);
  return copied && out.good();
}

}  // namespace driver
