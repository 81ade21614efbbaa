// The Windows face's file dialogs for a module's settings file: the common dialogs of the system.
#include "win32/Win32Api.h"

#include <commdlg.h>

#include <vector>

#include "res/Texts.h"
#include "win32/Texts.h"
#include "win32/Win32Ui.h"

namespace win32 {

std::string Win32Ui::ChooseFile(FileDialog kind, const std::string& start) {
  if (fileChooser_) return fileChooser_(kind, start);
  const bool open = kind == FileDialog::OpenSettings;
  // start is a folder (ending in a separator) or a file: the dialog opens in its folder, with
  // its name filled in.
  const std::wstring where = Text(start);
  const size_t slash = where.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : where.substr(0, slash + 1);
  const std::wstring name = slash == std::wstring::npos ? where : where.substr(slash + 1);
  std::vector<wchar_t> file(32768, L'\0');
  if (name.size() < file.size()) std::copy(name.begin(), name.end(), file.begin());

  // Pairs of a description and its pattern, each ending in a null, the whole list in two.
  std::wstring filter = Text(text::T(text::Id::SettingsFileFilter));
  filter += std::wstring(1, L'\0') + L"*.ini" + std::wstring(1, L'\0');
  filter += Text(text::T(text::Id::AllFilesFilter));
  filter += std::wstring(1, L'\0') + L"*.*" + std::wstring(2, L'\0');
  const std::wstring title = Text(text::T(open ? text::Id::SettingsFileOpenTitle
                                               : text::Id::SettingsFileSaveTitle));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog_;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = L"ini";
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
              (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  const BOOL chosen = open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
  return chosen ? FromControl(file.data()) : std::string();
}

}  // namespace win32
