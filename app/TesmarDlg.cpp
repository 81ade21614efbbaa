// The main dialog: start-up, the fixed lists and the port list.
#include "app/TesmarDlg.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "config/ExeDir.h"
#include "config/FileNames.h"
#include "config/TextFile.h"
#include "link/Line.h"
#include "res/Resource.h"
#include "res/Texts.h"

// ui_ binds to *svc_.ui and m_uiQueue to *svc_.dispatcher while members are built, so both
// services must be set before construction.
CTesmarDlg::CTesmarDlg(const DlgServices& services)
    : svc_(services) {}

// Shutdown() stops a running worker and closes the port before the members it uses are destroyed.
CTesmarDlg::~CTesmarDlg() { Shutdown(); }

void CTesmarDlg::ErrorBox(text::Id message) {
  ui_.MessageBox(text::T(message), text::T(text::Id::ErrorCaption), UiOps::Icon::Error);
}

// The order matters. The tables are copied first because both list fillers read them. m_exeDir is
// set before any file is read. Placeholders are taken after the profile is read but before the
// saved settings fill the fields. A failed step only shows its box, and start-up goes on.
void CTesmarDlg::InitDialog() {
  // Attaching the controls, the window's icon and the first focus are the window's own work.
  std::copy(std::begin(modlink::kRates), std::end(modlink::kRates), m_baudTable);
  std::copy(std::begin(modlink::kDataBits), std::end(modlink::kDataBits), m_dataBitsTable);
  std::copy(std::begin(modlink::kStopBits), std::end(modlink::kStopBits), m_stopBitsTable);
  std::copy(std::begin(modlink::kParityNames), std::end(modlink::kParityNames), m_parityNames);

  m_exeDir = ExeDirOr(svc_.exeDir);
  // An empty manual folder falls back to the text files' folder already resolved, not to a second
  // GetExeDir() call.
  m_manualDir = svc_.manualDir.empty() ? m_exeDir : ExeDirOr(svc_.manualDir);
  // Saves of an earlier run that was killed may have left their temporary files.
  for (const char* name : {cfg::kTypeListFile, cfg::kSavedSettingsFile, cfg::kSupportFile})
    cfg::RemoveStaleTemporary(m_exeDir + name);

  if (InitSerialLists() != 1) {
    ErrorBox(text::Id::NoSerialPorts);
    ui_.SetText(res::IDC_PORT_STATUS, text::T(text::Id::PortListError));
  }
  InitModuleLists();
  if (ReadSelectedType() != 1) ErrorBox(text::Id::TypeListUnreadable);
  if (ReadModuleProfile() != 1) ErrorBox(text::Id::ProfileUnreadable);
  // Each field's start-up text is recorded here, so HoldsNoValue can later tell a field nothing
  // has filled from one that was read, loaded or typed.
  for (const settings::Setting& s : settings::All())
    m_placeholders[static_cast<size_t>(s.id)] = FieldText(s);
  if (ReadSavedSettings() != 1) ErrorBox(text::Id::SavedSettingsUnreadable);
  if (ReadSupportInfo() != 1) ErrorBox(text::Id::SupportInfoUnreadable);
  m_timerId = ui_.StartTimer(res::kClockTimerId, res::kClockPeriodMs);
}

// The four line drop-downs are filled even when the port list cannot be read; only then is 0
// returned. Index 3 picks the fourth entry of the data bits and rate tables.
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

// The air rate list reuses the serial rate table. Nothing here can fail, so it always returns 1.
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
  return svc_.ports->EnumSerialPorts(m_portNames, m_portCount);
}

// A description joins the name after ": ". "COM3" described as "/dev/ttyUSB0" gives "COM3:
// /dev/ttyUSB0", while an empty description gives "COM3".
std::string CTesmarDlg::PortEntry(const PortEnumerator& ports, const std::string& name) {
  const std::string where = ports.Describe(name);
  return where.empty() ? name : name + ": " + where;
}

// This only appends entries, so callers reset the drop-down first. m_portTips gets one entry for
// every port, empty ones included, so its index matches the list index; a tool tip is set only
// when there is text.
void CTesmarDlg::FillPortList() {
  m_portTips.clear();
  for (int i = 0; i < m_portCount; ++i) {
    const std::string where = svc_.ports->Describe(m_portNames[i]);
    ui_.AddEntry(res::IDC_PORT, PortEntry(*svc_.ports, m_portNames[i]));
    if (!where.empty()) ui_.SetEntryToolTip(res::IDC_PORT, i, where);
    m_portTips.push_back(where);
  }
}

// A selection of -1 or one past m_portCount yields the empty name.
std::string CTesmarDlg::SelectedPortName() {
  const int index = ui_.SelectedIndex(res::IDC_PORT);
  return index >= 0 && index < m_portCount ? m_portNames[static_cast<size_t>(index)] : std::string();
}

// The last matching name wins. With no ports, -1 clears the selection.
void CTesmarDlg::SelectPortByName(const std::string& name) {
  int pick = m_portCount > 0 ? 0 : -1;
  for (int i = 0; i < m_portCount; ++i)
    if (m_portNames[static_cast<size_t>(i)] == name) pick = i;
  ui_.SelectIndex(res::IDC_PORT, pick);
}

void CTesmarDlg::OnRefreshPorts() {
  ui_.ResetList(res::IDC_PORT);
  if (EnumSerialPorts() != 1) {
    m_portCount = 0;
    m_portTips.clear();
    return;
  }
  FillPortList();
  ui_.SelectIndex(res::IDC_PORT, 0);
}

// While the port is open the change is only remembered in m_portsStale, and the list is read again
// once the port is given up.
void CTesmarDlg::OnPortsChanged() {
  if (portOpen()) {
    m_portsStale = true;
    return;
  }
  FollowPorts();
}

// The names, tips and selection are copied before EnumSerialPorts() overwrites m_portNames and
// m_portCount. m_portsStale is cleared even when the new reading fails.
void CTesmarDlg::FollowPorts() {
  m_portsStale = false;
  const std::vector<std::string> before(m_portNames.begin(), m_portNames.begin() + m_portCount);
  const std::vector<std::string> tipsBefore = m_portTips;
  const std::string selected = SelectedPortName();
  if (EnumSerialPorts() != 1) return;  // the list as it is shown stays until it can be read
  const std::vector<std::string> now(m_portNames.begin(), m_portNames.begin() + m_portCount);
  std::vector<std::string> tipsNow;
  for (const std::string& name : now) tipsNow.push_back(svc_.ports->Describe(name));
  // An unchanged list is left alone: an opened drop-down stays as the user sees it.
  if (now == before && tipsNow == tipsBefore) return;

  ui_.ResetList(res::IDC_PORT);
  FillPortList();
  // The pick goes to a newly listed port first, then to the port that was selected, then to the
  // first port when the selected one went; otherwise it is -1. For example, COM1 and COM3 with
  // COM3 selected, then COM1, COM3 and COM4, selects COM4 at index 2.
  int pick = -1;
  for (int i = 0; i < m_portCount && pick < 0; ++i)
    if (std::find(before.begin(), before.end(), now[i]) == before.end()) pick = i;  // came
  for (int i = 0; i < m_portCount && pick < 0; ++i)
    if (now[i] == selected) pick = i;  // stays
  if (pick < 0 && !selected.empty() && m_portCount > 0) pick = 0;  // went
  ui_.SelectIndex(res::IDC_PORT, pick);
}
