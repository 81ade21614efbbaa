// Opening and closing the port, and the read and write buttons, on the user-interface thread:
// they check what they can at once and hand the port and its exchanges to the module session.
#include <algorithm>
#include <iterator>
#include <string>

#include "app/LinkTexts.h"
#include "app/TesmarDlg.h"
#include "config/KeyValue.h"
#include "link/OpenError.h"
#include "res/Resource.h"
#include "res/Texts.h"

namespace {

// The line drop-downs that are locked while the port is open in search mode.
constexpr int kLineControls[] = {res::IDC_PORT, res::IDC_BAUD, res::IDC_DATABITS, res::IDC_PARITY,
                                 res::IDC_STOPBITS};
// The buttons that are locked while a button's exchange waits or runs.
constexpr int kCommandButtons[] = {res::IDC_OPEN, res::IDC_READ_INFO, res::IDC_READ_SETTINGS,
                                   res::IDC_WRITE};

}  // namespace

// ---- Opening and closing ----------------------------------------------------------------------

void CTesmarDlg::OnOpenClose() {
  if (m_stationOwnsPorts) return;
  if (ui_.GetText(res::IDC_OPEN) == text::T(text::Id::ButtonOpen)) {
    OpenPort();
  } else {
    ClosePort();
  }
}

void CTesmarDlg::ResetPortControls() {
  ui_.SetText(res::IDC_OPEN, text::T(text::Id::ButtonOpen));
  EnableLineControls(true);
}

// While a station owns the ports, nothing of the window's own port is enabled.
void CTesmarDlg::EnableLineControls(bool enabled) {
  for (int id : kLineControls) ui_.Enable(id, enabled && !m_stationOwnsPorts);
}

void CTesmarDlg::EnableCommandButtons(bool enabled) {
  for (int id : kCommandButtons) ui_.Enable(id, enabled && !m_stationOwnsPorts);
}

void CTesmarDlg::SetModuleStatus(const char* text, const std::string& toolTip) {
  ui_.SetText(res::IDC_MODULE_STATUS, text);
  ui_.SetToolTip(res::IDC_MODULE_STATUS, toolTip);
}

void CTesmarDlg::JoinWorker() {
  if (m_session) m_session->Join();
  m_uiQueue.Drain();
}

void CTesmarDlg::OpenPort() {
  // A worker of the last opening may still be on its way out: let it finish and close the port,
  // and show what it had to say, before anything of the new opening happens.
  JoinWorker();

  ui_.SetText(res::IDC_OPEN, text::T(text::Id::ButtonClose));
  if (ReadSelectedType() != 1) {
    ErrorBox(text::Id::TypeListUnreadable);
    ui_.SetText(res::IDC_OPEN, text::T(text::Id::ButtonOpen));
    return;
  }
  if (ReadModuleProfile() != 1) {
    ErrorBox(text::Id::ProfileUnreadable);
    ui_.SetText(res::IDC_OPEN, text::T(text::Id::ButtonOpen));
    return;
  }
  if (ui_.SelectedIndex(res::IDC_PORT) < 0) {
    ui_.SetText(res::IDC_OPEN, text::T(text::Id::ButtonOpen));
    return;
  }
  m_serial.port = PortNumberOf(SelectedPortName());
  FillLineCodes();
  // The worker sets the line; codes outside the tables make a line that it cannot set.
  modlink::Line line{0, 0, -1, 0};
  modlink::LineOfCodes(m_serial, line);

  ClearIdentity();  // what a module of the last opening said is not this port's
  if (!m_session) m_session = std::make_unique<modlink::ModuleSession>(*svc_.serial, *svc_.clock, m_events);
  modlink::Options options;
  options.fast = !svc_.fullWaits;
  if (m_session->Open(m_serial.port, line, m_profile, options) != modlink::Error::None) {
    ui_.SetText(res::IDC_PORT_STATUS, text::T(text::Id::PortOpenFailed));
    ui_.SetToolTip(res::IDC_PORT_STATUS, serialerr::Describe(m_session->openFailure()));
    ui_.SetText(res::IDC_OPEN, text::T(text::Id::ButtonOpen));
    EnableLineControls(true);
    return;
  }
  ui_.SetText(res::IDC_PORT_STATUS, text::T(text::Id::PortOpened));
  ui_.SetToolTip(res::IDC_PORT_STATUS, "");
  if (modlink::FindingOf(m_profile) == modlink::Finding::Search) EnableLineControls(false);
}

void CTesmarDlg::ClearIdentity() {
  std::fill(std::begin(m_idReply), std::end(m_idReply), 0);
  for (int id : {res::IDC_MODEL, res::IDC_VERSION, res::IDC_SERIALNO}) ui_.SetText(id, "");
}

// The line codes from the drop-downs; a text outside a table leaves its code as it was.
void CTesmarDlg::FillLineCodes() {
  modlink::BaudCodeOf(cfg::ToInt(ui_.SelectedText(res::IDC_BAUD)), m_serial.baudCode);
  modlink::DataBitsCodeOf(cfg::ToInt(ui_.SelectedText(res::IDC_DATABITS)), m_serial.dataBitsCode);
  modlink::ParityCodeOf(modlink::ParityIndex(ui_.SelectedText(res::IDC_PARITY)),
                        m_serial.parityCode);
  modlink::StopBitsCodeOf(cfg::ToInt(ui_.SelectedText(res::IDC_STOPBITS)), m_serial.stopBitsCode);
}

// The worker holds the port for as long as it is open: it closes the port and shows
// "串口已关闭" and "未插入模块".
void CTesmarDlg::ClosePort() {
  ResetPortControls();
  if (m_session) m_session->Close();
}

void CTesmarDlg::Shutdown() {
  if (m_session) m_session->Join();
}

// ---- The read and write buttons -----------------------------------------------------------------

void CTesmarDlg::OnReadInfo() {
  if (m_stationOwnsPorts) return;
  if (m_session && m_session->ReadIdentity()) {
    EnableCommandButtons(false);  // until the worker reports the exchange over
  } else {
    SetModuleStatus(text::T(text::Id::ReadFailed));
  }
}

void CTesmarDlg::OnReadSettings() {
  if (m_stationOwnsPorts) return;
  if (m_session && m_session->ReadSettings()) {
    EnableCommandButtons(false);
  } else {
    SetModuleStatus(text::T(text::Id::ReadFailed));
  }
}

// The values are checked here, before anything is sent: a refused one is never written.
void CTesmarDlg::OnWriteSettings() {
  if (m_stationOwnsPorts) return;
  settings::Texts texts;
  for (const settings::Setting& s : settings::All()) {
    texts[static_cast<size_t>(s.id)] =
        settings::Listed(s.id) ? ui_.SelectedText(s.control) : ui_.GetText(s.control);
  }
  proto::Record values{};
  std::vector<settings::Id> refused;
  if (!settings::RecordOf(m_profile, texts, values, &refused)) {
    ShowRefusals(refused);
    return;
  }
  if (m_session && m_session->Write(values)) {
    EnableCommandButtons(false);
  } else {
    SetModuleStatus(text::T(text::Id::WriteFailed));
  }
}

std::string CTesmarDlg::MarkRefusals(const std::vector<settings::Id>& refused) {
  std::string all;
  for (settings::Id id : refused) {
    const std::string why = linktext::Refusal(id, m_profile);
    ui_.MarkRefused(settings::Of(id).control, why);
    all += (all.empty() ? "" : "\n") + why;
  }
  return all;
}

void CTesmarDlg::ShowRefusals(const std::vector<settings::Id>& refused) {
  const std::string all = MarkRefusals(refused);
  SetModuleStatus(text::T(text::Id::WriteFailed), all.empty() ? text::T(text::Id::ProfileCannotWrite) : all);
}
