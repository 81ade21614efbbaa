// The dialog's text files: the type list and profile it reads at start and at every opening, the
// saved settings and the support information it reads at start and writes on 保存.
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "app/TesmarDlg.h"
#include "config/FileNames.h"
#include "config/Gbk.h"
#include "config/KeyValue.h"
#include "config/SavedSettings.h"
#include "config/TextFile.h"
#include "config/TypeList.h"
#include "link/Settings.h"
#include "res/Resource.h"
#include "res/Texts.h"

namespace {

// The control that holds each setting of the saved settings file: the line's drop-downs, and
// the module settings' controls.
struct SavedControl {
  int id;
  bool isEdit;
};
SavedControl ControlOf(cfg::Saved saved) {
  switch (saved) {
    case cfg::Saved::SerialPortNum: return {res::IDC_PORT, false};
    case cfg::Saved::SerialPortBaud: return {res::IDC_BAUD, false};
    case cfg::Saved::SerialPortData: return {res::IDC_DATABITS, false};
    case cfg::Saved::SerialPortParity: return {res::IDC_PARITY, false};
    case cfg::Saved::SerialPortStop: return {res::IDC_STOPBITS, false};
    default: break;
  }
  const settings::Setting& s = *settings::OfSaved(saved);
  return {s.control, !settings::Listed(s.id)};
}

// The support information shown in the main window, in the order in which it is written.
struct SupportKey {
  const char* key;
  int control;
};
constexpr SupportKey kSupportKeys[] = {
    {"Company", res::IDC_COMPANY},
    {"Telephone", res::IDC_TELEPHONE},
    {"WebSite", res::IDC_WEBSITE},
};

template <typename Table>
std::vector<std::string> KeysOf(const Table& table) {
  std::vector<std::string> keys;
  for (const auto& row : table) keys.emplace_back(row.key);
  return keys;
}

// Reads what a save is about to replace. A file that is there but cannot be read (too large, no
// permission, a folder) may hold what the user wants kept, unseen: a save never replaces it.
// False for such a file, with the reason in error; a missing file reads as empty.
bool ReadBeforeReplacing(const std::string& path, std::string& bytes, int& error) {
  bytes.clear();
  return cfg::ReadSmallFile(path, bytes, &error) || error == ENOENT;
}

// The details name the file of the step that failed (the file, its temporary file or its
// folder) with that step's reason.
void ShowSaveFailed(UiOps& ui, const char* text, const std::string& path, int error) {
  ui.MessageBoxWithDetails(text, "", UiOps::Icon::Error, cfg::FailureDetail(path, error));
}

}  // namespace

int CTesmarDlg::ReadSelectedType() {
  cfg::TypeListFile file;
  // Only the selection is wanted: the names are not kept.
  if (!cfg::ReadTypeList(m_exeDir + cfg::kTypeListFile, file, 0)) return 0;
  if (file.hasSelType) m_selType = file.selType;
  return 1;
}

int CTesmarDlg::ReadModuleProfile() {
  // The type name comes from a text file: only a plain file name in the program's folder names a
  // profile. The program's paths are UTF-8 (Windows' file functions get them as UTF-16).
  const std::string name = GbkToUtf8(m_selType);
  if (!cfg::IsPlainFileName(name)) return 0;
  if (!cfg::ReadModuleProfile(m_exeDir + name + cfg::kProfileExtension, m_profile)) return 0;
  ui_.ResetList(res::IDC_POWER);
  for (int32_t v : cfg::PowerValues(m_profile)) ui_.AddEntry(res::IDC_POWER, std::to_string(v));
  ui_.SelectIndex(res::IDC_POWER, 0);
  return 1;
}

int CTesmarDlg::ReadSavedSettings() {
  const bool opened = cfg::ReadKeyValues(
      m_exeDir + cfg::kSavedSettingsFile,
      cfg::SavedKeyList(),
      [this](size_t k, const std::string& value) {
        const SavedControl control = ControlOf(static_cast<cfg::Saved>(k));
        if (const settings::Setting* s = settings::OfSaved(static_cast<cfg::Saved>(k)))
          m_placeholders[static_cast<size_t>(s->id)].reset();
        if (control.id == res::IDC_PORT) {
          SelectPortByName(GbkToUtf8(value));
        } else if (control.isEdit) {
          ui_.SetText(control.id, GbkToUtf8(value));
        } else {
          ui_.SelectEntryByText(control.id, GbkToUtf8(value));
        }
      });
  return opened ? 1 : 0;
}

int CTesmarDlg::ReadSupportInfo() {
  const bool opened = cfg::ReadKeyValues(
      m_exeDir + cfg::kSupportFile, KeysOf(kSupportKeys), [this](size_t k, const std::string& value) {
        const int control = kSupportKeys[k].control;
        const std::string text = GbkToUtf8(value);
        ui_.SetText(control, text);
        if (control == res::IDC_WEBSITE) {
          ui_.SetLinkAddress(control, text);
          ui_.SetUnderlined(control, false);
        }
      });
  return opened ? 1 : 0;
}

void CTesmarDlg::OnSave() {
  std::vector<std::pair<std::string, std::string>> settings;
  for (size_t k = 0; k < cfg::kSavedCount; ++k) {
    const SavedControl control = ControlOf(static_cast<cfg::Saved>(k));
    std::string value;
    if (control.id == res::IDC_PORT) {
      value = SelectedPortName();
      if (value.empty()) value = "0";
    } else if (control.isEdit) {
      value = ui_.GetText(control.id);
    } else {
      value = ui_.SelectedIndex(control.id) < 0 ? "0" : ui_.SelectedText(control.id);
    }
    settings.emplace_back(cfg::kSavedKeys[k], Utf8ToGbk(value));
  }
  const char* kSettingsFailed = text::T(text::Id::SavedSettingsNotSaved);
  const char* kSupportFailed = text::T(text::Id::SupportInfoNotSaved);
  const std::string settingsPath = m_exeDir + cfg::kSavedSettingsFile;
  int error = 0;
  std::string old;
  // The support information is saved only after the settings were.
  if (!ReadBeforeReplacing(settingsPath, old, error)) {
    ShowSaveFailed(ui_, kSettingsFailed, settingsPath, error);
    return;
  }
  std::string failed;
  if (!cfg::WriteFileAtomic(settingsPath, cfg::FormatKeyValueLines(settings), &error, &failed)) {
    ShowSaveFailed(ui_, kSettingsFailed, failed, error);
    return;
  }

  const std::string supportPath = m_exeDir + cfg::kSupportFile;
  if (!ReadBeforeReplacing(supportPath, old, error)) {
    ShowSaveFailed(ui_, kSupportFailed, supportPath, error);
    return;
  }
  std::vector<std::pair<std::string, std::string>> support;
  for (const SupportKey& row : kSupportKeys) {
    support.emplace_back(row.key, Utf8ToGbk(ui_.GetText(row.control)));
  }
  std::string bytes = cfg::FormatKeyValueLines(support);
  // The copyright text is the about box's and is not shown in the main window: carry its lines
  // over as they stand, so that a save does not erase it.
  cfg::ForEachLine(old, [&bytes](std::string_view line) {
    const std::vector<std::string> tokens = cfg::SplitTokens(line, cfg::kSeparators, 1);
    if (!tokens.empty() && tokens[0] == cfg::kCopyRightKey) bytes.append(line).append("\r\n");
  });
  if (!cfg::WriteFileAtomic(supportPath, bytes, &error, &failed)) {
    ShowSaveFailed(ui_, kSupportFailed, failed, error);
  }
}
