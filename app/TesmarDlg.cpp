#include "app/TesmarDlg.h"

#include <string>
#include <utility>
#include <vector>

#include "app/ExeDir.h"
#include "config/FileNames.h"
#include "config/Gbk.h"
#include "config/KeyValue.h"
#include "config/SavedSettings.h"
#include "config/TextFile.h"
#include "config/TypeList.h"
#include "res/Resource.h"

namespace {

constexpr char kErrorCaption[] = "错误";

// The control of each saved setting, in the file's order (cfg::Saved).
struct SavedControl {
  int control;
  bool isEdit;
};
constexpr SavedControl kSavedControls[] = {
    {res::IDC_PORT, false},           // SerialPortNum
    {res::IDC_BAUD, false},           // SerialPortBaud
    {res::IDC_DATABITS, false},       // SerialPortData
    {res::IDC_PARITY, false},         // SerialPortParity
    {res::IDC_STOPBITS, false},       // SerialPortStop
    {res::IDC_MODULE_BAUD, false},    // ModuleBaud
    {res::IDC_MODULE_PARITY, false},  // ModuleParity
    {res::IDC_AIR_RATE, false},       // ModuleSpeed
    {res::IDC_CHANNEL, true},         // ModuleChannelNumber
    {res::IDC_FREQ, true},            // ModuleCarrierFrequency
    {res::IDC_ADDRESS, true},         // ModuleAddress
    {res::IDC_POWER, false},          // ModuleTxPower
};
static_assert(sizeof kSavedControls / sizeof kSavedControls[0] == cfg::kSavedCount,
              "one control for each saved setting");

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

}  // namespace

CTesmarDlg::CTesmarDlg(const DlgServices& services)
    : svc_(services) {}

CTesmarDlg::~CTesmarDlg() { Shutdown(); }

void CTesmarDlg::ErrorBox(const char* text) { ui_.MessageBox(text, kErrorCaption, UiOps::Icon::Error); }

void CTesmarDlg::InitDialog() {
  // Attaching the controls, the window's icon and the first focus are the window's own work.
  const int32_t bauds[] = {1200, 2400, 4800, 9600, 19200, 38400};
  const int32_t dataBits[] = {5, 6, 7, 8};
  const int32_t stopBits[] = {1, 2};
  const char* parities[] = {"None", "Even", "Odd"};
  std::copy(std::begin(bauds), std::end(bauds), m_baudTable);
  std::copy(std::begin(dataBits), std::end(dataBits), m_dataBitsTable);
  std::copy(std::begin(stopBits), std::end(stopBits), m_stopBitsTable);
  std::copy(std::begin(parities), std::end(parities), m_parityNames);

  m_exeDir = ExeDirOr(svc_.exeDir);
  m_manualDir = svc_.manualDir.empty() ? m_exeDir : ExeDirOr(svc_.manualDir);
  // Saves of an earlier run that was killed may have left their temporary files.
  for (const char* name : {cfg::kTypeListFile, cfg::kSavedSettingsFile, cfg::kSupportFile})
    cfg::RemoveStaleTemporary(m_exeDir + name);

  if (InitSerialLists() != 1) {
    ErrorBox("未找到串口设备！");
    ui_.SetText(res::IDC_PORT_STATUS, "串口初始化错误");
  }
  InitModuleLists();
  if (ReadSelectedType() != 1) ErrorBox("配置文件Type读取错误！");
  if (ReadModuleProfile() != 1) ErrorBox("配置文件File读取错误！");
  if (ReadSavedSettings() != 1) ErrorBox("配置文件Tesmar读取错误！");
  if (ReadSupportInfo() != 1) ErrorBox("配置文件Company读取错误！");
  m_timerId = ui_.StartTimer(res::kClockTimerId, res::kClockPeriodMs);
}

int CTesmarDlg::InitSerialLists() {
  for (int32_t v : m_dataBitsTable) ui_.AddEntry(res::IDC_DATABITS, std::to_string(v));
  ui_.SelectIndex(res::IDC_DATABITS, 3);
  for (const char* name : m_parityNames) ui_.AddEntry(res::IDC_PARITY, name);
  ui_.SelectIndex(res::IDC_PARITY, 0);
  for (int32_t v : m_stopBitsTable) ui_.AddEntry(res::IDC_STOPBITS, std::to_string(v));
  ui_.SelectIndex(res::IDC_STOPBITS, 0);
  for (int32_t v : m_baudTable) ui_.AddEntry(res::IDC_BAUD, std::to_string(v));
  ui_.SelectIndex(res::IDC_BAUD, 3);
  if (EnumSerialPorts() != 1) return 0;
  FillPortList();
  return 1;
}

int CTesmarDlg::InitModuleLists() {
  for (int32_t v : m_baudTable) ui_.AddEntry(res::IDC_MODULE_BAUD, std::to_string(v));
  ui_.SelectIndex(res::IDC_MODULE_BAUD, 3);
  for (const char* name : m_parityNames) ui_.AddEntry(res::IDC_MODULE_PARITY, name);
  ui_.SelectIndex(res::IDC_MODULE_PARITY, 0);
  for (int32_t v : m_baudTable) ui_.AddEntry(res::IDC_AIR_RATE, std::to_string(v));
  ui_.SelectIndex(res::IDC_AIR_RATE, 3);
  ui_.SetText(res::IDC_CHANNEL, "0");
  ui_.SetText(res::IDC_FREQ, "0");
  ui_.SetText(res::IDC_ADDRESS, "0");
  return 1;
}

int CTesmarDlg::EnumSerialPorts() {
  if (svc_.ports == nullptr) return 0;
  std::lock_guard<std::mutex> lock(m_portsMutex);
  return svc_.ports->EnumSerialPorts(m_portNames, m_portCount);
}

void CTesmarDlg::FillPortList() {
  std::lock_guard<std::mutex> lock(m_portsMutex);
  for (int i = 0; i < m_portCount; ++i) {
    ui_.AddEntry(res::IDC_PORT, m_portNames[i]);
    const std::string where = svc_.ports->Describe(m_portNames[i]);
    if (!where.empty()) ui_.SetEntryToolTip(res::IDC_PORT, i, where);
  }
}

void CTesmarDlg::OnRefreshPorts() {
  ui_.ResetList(res::IDC_PORT);
  if (EnumSerialPorts() != 1) return;
  FillPortList();
  ui_.SelectIndex(res::IDC_PORT, 0);
}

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
        const SavedControl& row = kSavedControls[k];
        if (row.isEdit) {
          ui_.SetText(row.control, GbkToUtf8(value));
        } else {
          ui_.SelectEntryByText(row.control, GbkToUtf8(value));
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
    const SavedControl& row = kSavedControls[k];
    std::string value;
    if (row.isEdit) {
      value = ui_.GetText(row.control);
    } else {
      value = ui_.SelectedIndex(row.control) < 0 ? "0" : ui_.SelectedText(row.control);
    }
    settings.emplace_back(cfg::kSavedKeys[k], Utf8ToGbk(value));
  }
  const std::string settingsPath = m_exeDir + cfg::kSavedSettingsFile;
  int error = 0;
  if (!cfg::WriteFileAtomic(settingsPath, cfg::FormatKeyValueLines(settings), &error)) {
    ui_.MessageBoxWithDetails("无法保存Tesmar配置文件！", "", UiOps::Icon::None,
                              cfg::FailureDetail(settingsPath, error));
    return;
  }

  std::vector<std::pair<std::string, std::string>> support;
  for (const SupportKey& row : kSupportKeys) {
    support.emplace_back(row.key, Utf8ToGbk(ui_.GetText(row.control)));
  }
  std::string bytes = cfg::FormatKeyValueLines(support);
  // The copyright text is the about box's and is not shown in the main window: carry its lines
  // over as they stand, so that a save does not erase it.
  const std::string supportPath = m_exeDir + cfg::kSupportFile;
  cfg::ReadLines(supportPath, [&bytes](std::string_view line) {
    const std::vector<std::string> tokens = cfg::SplitTokens(line, cfg::kSeparators, 1);
    if (!tokens.empty() && tokens[0] == cfg::kCopyRightKey) bytes.append(line).append("\r\n");
  });
  if (!cfg::WriteFileAtomic(supportPath, bytes, &error)) {
    ui_.MessageBoxWithDetails("无法保存Company配置文件！", "", UiOps::Icon::None,
                              cfg::FailureDetail(supportPath, error));
  }
}
