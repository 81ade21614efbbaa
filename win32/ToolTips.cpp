/*
 * One tool-tip control serves a dialog. Each control with a tip is a tool keyed by its window, and
 * texts_ mirrors the texts so that Set can tell adding from updating and Get can answer. A
 * drop-down entry's tip is found through the entry's item data: SetEntry stores the text in the
 * drop-down's vector and writes its index + 1 into the entry, so a sorted list carries it along.
 * Each drop-down's opened list is a single tool, and its subclass ListProc swaps that tool's text
 * as the pointer crosses entries.
 */
#include "win32/ToolTips.h"

#include <commctrl.h>

namespace win32 {
namespace {

constexpr int kMaxTipWidth = 400;  // pixels: a longer tip wraps
// The subclass is set and removed by the pair of ListProc and this id, so both calls must use it.
constexpr UINT_PTR kListSubclassId = 1;

TTTOOLINFOW ToolOf(HWND owner, HWND control, const std::wstring* text) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // TTF_IDISHWND makes uId the control's window, and TTF_SUBCLASS lets the tip control watch that
  // window's mouse messages itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = owner;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text ? const_cast<wchar_t*>(text->c_str()) : nullptr;
  return tool;
}

}  // namespace

ToolTips::~ToolTips() {
  // Each subclass holds this object's address, so it is removed before the object goes.
  for (const auto& entry : lists_) RemoveWindowSubclass(entry.first, ListProc, kListSubclassId);
  if (tips_) DestroyWindow(tips_);
}

void ToolTips::Create(HWND dialog) {
  tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, nullptr, nullptr);
  if (tips_) SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
}

void ToolTips::AddTool(HWND control, const std::wstring& text) {
  TTTOOLINFOW tool = ToolOf(GetParent(control), control, &text);
  SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void ToolTips::Set(HWND control, const std::wstring& text) {
  if (!tips_ || !control) return;
  auto it = texts_.find(control);
  // An empty text on a control that has no tip does nothing.
  if (text.empty()) {
    if (it == texts_.end()) return;
    TTTOOLINFOW tool = ToolOf(GetParent(control), control, nullptr);
    SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    texts_.erase(it);
    return;
  }
  if (it == texts_.end()) {
    AddTool(control, text);
  } else {
    TTTOOLINFOW tool = ToolOf(GetParent(control), control, &text);
    SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  texts_[control] = text;
}

std::wstring ToolTips::Get(HWND control) const {
  auto it = texts_.find(control);
  return it == texts_.end() ? std::wstring() : it->second;
}

void ToolTips::SetEntry(HWND combo, int index, const std::wstring& text) {
  if (!tips_) return;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (!GetComboBoxInfo(combo, &info) || !info.hwndList) return;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  // An entry that does not exist gets no tip.
  if (index < 0 || index >= count) return;
  std::vector<std::wstring>& tips = entryTips_[combo];
  // Texts are only appended until ClearEntries. Setting entries 0 and 1 gives them item data 1 and
  // 2, pointing at tips[0] and tips[1]; setting entry 0 again appends tips[2] and gives it 3.
  tips.push_back(text);
  SendMessageW(combo, CB_SETITEMDATA, index, static_cast<LPARAM>(tips.size()));
  // emplace succeeds only the first time for a list, so each opened list gets one tool and one
  // subclass.
  if (lists_.emplace(info.hwndList, combo).second) {
    // One tool for the whole opened list, whose text follows the entry under the pointer.
    AddTool(info.hwndList, std::wstring());
    SetWindowSubclass(info.hwndList, ListProc, kListSubclassId, reinterpret_cast<DWORD_PTR>(this));
  }
}

void ToolTips::ClearEntries(HWND combo) { entryTips_.erase(combo); }

std::wstring ToolTips::EntryTipAt(HWND list, POINT point) const {
  const auto combo = lists_.find(list);
  if (combo == lists_.end()) return std::wstring();
  const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
  // LB_ITEMFROMPOINT puts 1 in the high word when the point lies outside the entries.
  if (HIWORD(hit) != 0) return std::wstring();  // outside the entries
  const LRESULT data = SendMessageW(list, LB_GETITEMDATA, LOWORD(hit), 0);
  const auto tips = entryTips_.find(combo->second);
  // Data outside 1..size, such as an entry never given a tip or one set before ClearEntries, gives
  // no tip.
  if (data == LB_ERR || data <= 0 || tips == entryTips_.end() ||
      static_cast<size_t>(data) > tips->second.size())
    return std::wstring();
  return tips->second[data - 1];
}

LRESULT CALLBACK ToolTips::ListProc(HWND list, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                    DWORD_PTR self) {
  if (message == WM_MOUSEMOVE) {
    auto* tips = reinterpret_cast<ToolTips*>(self);
    const POINT point{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
    std::wstring text = tips->EntryTipAt(list, point);
    TTTOOLINFOW tool = ToolOf(GetParent(list), list, &text);
    // The shown text is read back so that the tip is popped and renewed only when the text for the
    // entry under the pointer differs from it.
    wchar_t shown[1024] = L"";
    TTTOOLINFOW current = ToolOf(GetParent(list), list, nullptr);
    current.lpszText = shown;
    SendMessageW(tips->tips_, TTM_GETTEXTW, sizeof shown / sizeof shown[0],
                 reinterpret_cast<LPARAM>(&current));
    if (text != shown) {
      SendMessageW(tips->tips_, TTM_POP, 0, 0);
      SendMessageW(tips->tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
  // Every message, the mouse moves included, still goes on to the list.
  return DefSubclassProc(list, message, w, l);
}

}  // namespace win32
