#pragma once
// The tool tips of a dialog's controls and of the entries of its drop-down lists, shown by one
// tool-tip control.
#include "win32/Win32Api.h"

#include <map>
#include <string>
#include <vector>

namespace win32 {

class ToolTips {
 public:
  ToolTips() = default;
  ~ToolTips();
  ToolTips(const ToolTips&) = delete;
  ToolTips& operator=(const ToolTips&) = delete;

  // Makes the tool-tip control of the dialog.
  void Create(HWND dialog);
  HWND window() const { return tips_; }

  // The tip shown while the pointer rests on the control; an empty text takes it away.
  void Set(HWND control, const std::wstring& text);
  std::wstring Get(HWND control) const;

  // The tip of one entry of a drop-down list, shown while the pointer rests on that entry in the
  // opened list. It goes with the entry when a sorted list moves it.
  void SetEntry(HWND combo, int index, const std::wstring& text);
  // Forgets the tips of the list's entries (the list was emptied).
  void ClearEntries(HWND combo);
  // The tip of the opened list's entry under the point (client coordinates of the list).
  std::wstring EntryTipAt(HWND list, POINT point) const;

 private:
  static LRESULT CALLBACK ListProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  void AddTool(HWND control, const std::wstring& text);

  HWND tips_ = nullptr;
  std::map<HWND, std::wstring> texts_;
  // Per drop-down: the entries' tips; an entry's item data is its tip's index + 1.
  std::map<HWND, std::vector<std::wstring>> entryTips_;
  std::map<HWND, HWND> lists_;  // opened list -> its drop-down
};

}  // namespace win32
