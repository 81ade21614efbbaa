#include "app/TypeListDlg.h"

#include <utility>

#include "config/ExeDir.h"
#include "config/FileNames.h"
#include "config/Gbk.h"
#include "config/KeyValue.h"
#include "config/TextFile.h"
#include "config/TypeList.h"
#include "res/Resource.h"
#include "res/Texts.h"

CTesmar_SETTING::CTesmar_SETTING(UiOps& ui, std::string exeDir)
    : ui_(ui), exeDirGiven_(std::move(exeDir)) {}

void CTesmar_SETTING::LoadTypeList() {
  m_exeDir = ExeDirOr(exeDirGiven_);
  cfg::TypeListFile file;
  if (!cfg::ReadTypeList(m_exeDir + cfg::kTypeListFile, file)) {
    ui_.MessageBox(text::T(text::Id::TypeListNotOpened), std::string(), UiOps::Icon::None);
    return;
  }
  // A list cut short would show another type than the stored one, and OK would store that:
  // a list longer than the dialog takes is refused whole, and the file is never rewritten.
  if (file.cut) {
    ui_.MessageBox(text::F(text::Id::TypeListTooLong, {std::to_string(cfg::kMaxTypeNames)}),
                   std::string(), UiOps::Icon::Exclamation);
    return;
  }
  read_ = std::move(file.names);
  for (const std::string& name : read_) ui_.AddEntry(res::IDC_TYPE_LIST, GbkToUtf8(name));
  if (!read_.empty()) ui_.SelectIndex(res::IDC_TYPE_LIST, 0);
  if (file.hasSelType) m_selType = file.selType;
  ui_.SelectEntryByText(res::IDC_TYPE_LIST, GbkToUtf8(m_selType));
}

std::string CTesmar_SETTING::NameBytes(int i) {
  const std::string text = ui_.EntryText(res::IDC_TYPE_LIST, i);
  const size_t k = static_cast<size_t>(i);
  if (k < read_.size() && GbkToUtf8(read_[k]) == text) return read_[k];
  return Utf8ToGbk(text);
}

int CTesmar_SETTING::StoreTypeList() {
  const int count = ui_.EntryCount(res::IDC_TYPE_LIST);
  if (count <= 0) return 1;  // nothing to store; the old file stays as it is
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) names.push_back(NameBytes(i));
  const int selected = ui_.SelectedIndex(res::IDC_TYPE_LIST);
  const std::string selType = (selected >= 0 && selected < count) ? names[selected] : std::string();
  const std::string path = m_exeDir + cfg::kTypeListFile;
  const std::string bytes = cfg::FormatTypeList(names, selType);
  int error = 0;
  std::string failed;
  if (!cfg::WriteFileAtomic(path, bytes, &error, &failed)) {
    // A failed save, as the main window's: the file of the step that failed, and the error icon.
    ui_.MessageBoxWithDetails(text::T(text::Id::TypeListNotCreated), std::string(),
                              UiOps::Icon::Error, cfg::FailureDetail(failed, error));
    return 0;
  }
  return 1;
}
