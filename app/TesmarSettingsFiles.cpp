// The module's settings to and from a settings file of the user's choosing (文件 > 打开设置文件,
// 设置文件另存为): the same file as `tesmar-cli read --save` writes and `write --from` reads
// (link/SettingsFile.h), with the same rule for each value as 写入.
#include <bitset>
#include <string>
#include <vector>

#include "app/TesmarDlg.h"
#include "config/Paths.h"
#include "config/TextFile.h"
#include "link/SettingsFile.h"
#include "res/Resource.h"
#include "res/Texts.h"

std::string CTesmarDlg::FieldText(const settings::Setting& s) {
  return settings::Listed(s.id) ? ui_.SelectedText(s.control) : ui_.GetText(s.control);
}

bool CTesmarDlg::HoldsNoValue(const settings::Setting& s) {
  const std::optional<std::string>& placeholder = m_placeholders[static_cast<size_t>(s.id)];
  return placeholder && *placeholder == FieldText(s);
}

std::string CTesmarDlg::SettingsFileStart() const {
  if (!m_settingsFile.empty()) return m_settingsFile;
  // A folder, as the dialogs take one: with its separator.
  const std::string documents = svc_.desktop != nullptr ? svc_.desktop->DocumentsFolder() : "";
  return documents.empty() ? documents : cfg::WithSeparator(documents);
}

void CTesmarDlg::ShowSettingsFileInTitle() {
  const size_t slash = cfg::LastSeparator(m_settingsFile);
  const std::string name = slash == std::string::npos ? m_settingsFile : m_settingsFile.substr(slash + 1);
  ui_.SetTitle(text::F(text::Id::TitleWithFile, {text::Visible(name), text::T(text::Id::AppTitle)}));
}

void CTesmarDlg::OnOpenSettingsFile() {
  const std::string path = ui_.ChooseFile(UiOps::FileDialog::OpenSettings, SettingsFileStart());
  if (path.empty()) return;
  m_settingsFile = path;
  settings::FileTexts found;
  int error = 0;
  if (!settings::ReadSettingsFile(path, found, error)) {
    ui_.MessageBoxWithDetails(text::T(text::Id::SettingsFileUnreadable), "", UiOps::Icon::Error,
                              cfg::FailureDetail(path, error));
    return;
  }
  if (found.given.none()) {
    ui_.MessageBoxWithDetails(text::T(text::Id::SettingsFileHoldsNone), "",
                              UiOps::Icon::Exclamation, path);
    return;
  }
  // A value that the profile takes is shown as the module would report it ("434.5" as
  // "434.500", "odd" as "Odd"); another stands as it is in an edit field, or leaves its list
  // without a selection, and is marked.
  std::vector<settings::Id> refused;
  for (const settings::Setting& s : settings::All()) {
    const size_t at = static_cast<size_t>(s.id);
    if (!found.given[at]) continue;
    proto::Record record{};
    const bool taken = settings::Parse(m_profile, s.id, found.texts[at], record);
    const std::string shown = taken ? settings::Text(m_profile, s.id, record) : found.texts[at];
    if (settings::Listed(s.id)) {
      SelectValue(s.control, taken ? shown : std::string());
    } else {
      ui_.SetText(s.control, shown);
    }
    m_placeholders[at].reset();
    if (!taken) refused.push_back(s.id);
  }
  // The fields no longer show what the module holds or was last written.
  SetModuleStatus(text::T(text::Id::SettingsFileLoaded), path);
  ShowSettingsFileInTitle();
  if (refused.empty()) return;
  const std::string why = MarkRefusals(refused);
  ui_.MessageBoxWithDetails(text::T(text::Id::SettingsFileRefused), "", UiOps::Icon::Exclamation,
                            path + "\n\n" + why);
}

void CTesmarDlg::OnSaveSettingsFile() {
  // Checked before the dialog: a file that write --from would refuse is never written.
  proto::Record record{};
  std::vector<settings::Id> refused, unvalued;
  std::bitset<settings::kCount> saved;
  for (const settings::Setting& s : settings::All()) {
    if (settings::Parse(m_profile, s.id, FieldText(s), record)) {
      saved.set(static_cast<size_t>(s.id));
    } else {
      (HoldsNoValue(s) ? unvalued : refused).push_back(s.id);
    }
  }
  if (saved.none()) refused.insert(refused.end(), unvalued.begin(), unvalued.end());
  if (!refused.empty()) {
    const std::string why = MarkRefusals(refused);
    ui_.MessageBoxWithDetails(text::T(text::Id::SettingsRefusedNotSaved), "",
                              UiOps::Icon::Exclamation, why);
    return;
  }
  const std::string path = ui_.ChooseFile(UiOps::FileDialog::SaveSettings, SettingsFileStart());
  if (path.empty()) return;
  // What tesmar-cli's --save refuses to replace, the window refuses too (a folder fails below).
  const cfg::SaveTarget target = cfg::SaveTargetOf(path);
  const text::Id refusal = target == cfg::SaveTarget::Link       ? text::Id::SettingsSaveIsLink
                           : target == cfg::SaveTarget::ReadOnly ? text::Id::SettingsSaveReadOnly
                           : target == cfg::SaveTarget::Other    ? text::Id::SettingsSaveNotAFile
                                                                 : text::Id::SettingsFileNotSaved;
  if (refusal != text::Id::SettingsFileNotSaved) {
    ui_.MessageBoxWithDetails(text::T(refusal), "", UiOps::Icon::Exclamation, path);
    return;
  }
  int error = 0;
  const settings::Setting* noValue = nullptr;
  if (!settings::SaveSettingsFile(m_profile, record, path, error, &noValue, nullptr, saved)) {
    ui_.MessageBoxWithDetails(text::T(text::Id::SettingsFileNotSaved), "", UiOps::Icon::None,
                              cfg::FailureDetail(path, error));
    return;
  }
  m_settingsFile = path;
  ShowSettingsFileInTitle();
}
