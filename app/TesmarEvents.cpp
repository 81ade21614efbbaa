// What the module session reports, shown in the window. The session calls on its worker's thread;
// every report is posted to the user-interface thread and applied there, in the order made.
#include <algorithm>
#include <string>

#include "app/LinkTexts.h"
#include "app/TesmarDlg.h"
#include "config/Gbk.h"
#include "res/Resource.h"

// ---- On the worker's thread: post -----------------------------------------------------------

void CTesmarDlg::SessionEvents::Post(std::function<void()> work) {
  dlg_.m_uiQueue.Post(std::move(work));
}

void CTesmarDlg::SessionEvents::OnSearching() {
  Post([this] { dlg_.SetModuleStatus(text::T(text::Id::Searching)); });
}
void CTesmarDlg::SessionEvents::OnSearchStep(const modlink::SearchStep& step) {
  Post([this, step] { dlg_.ShowSearchStep(step); });
}
void CTesmarDlg::SessionEvents::OnSearchOver() {
  Post([this] { dlg_.ui_.SetVisible(res::IDC_SEARCH_PROGRESS, false); });
}
void CTesmarDlg::SessionEvents::OnFound(const proto::Identity& identity,
                                        const proto::Record& settings) {
  Post([this, identity, settings] {
    dlg_.DecodeIdentityReply(identity);
    dlg_.DecodeSettingsReply(settings);
  });
}
void CTesmarDlg::SessionEvents::OnIdentity(modlink::Error error, const proto::Identity& identity) {
  Post([this, error, identity] {
    if (error == modlink::Error::None) dlg_.DecodeIdentityReply(identity);
    dlg_.SetModuleStatus(error == modlink::Error::None ? text::T(text::Id::ReadOk) : text::T(text::Id::ReadFailed));
  });
}
void CTesmarDlg::SessionEvents::OnSettings(modlink::Error error, const proto::Record& settings) {
  Post([this, error, settings] {
    if (error == modlink::Error::None) dlg_.DecodeSettingsReply(settings);
    dlg_.SetModuleStatus(error == modlink::Error::None ? text::T(text::Id::ReadOk) : text::T(text::Id::ReadFailed));
  });
}
void CTesmarDlg::SessionEvents::OnWriteSent() {
  Post([this] { dlg_.SetModuleStatus(text::T(text::Id::Writing)); });
}
void CTesmarDlg::SessionEvents::OnWritten(const modlink::WriteResult& result,
                                          const modlink::Line& line) {
  Post([this, result, line] { dlg_.ShowWritten(result, line); });
}
void CTesmarDlg::SessionEvents::OnCommandDone() {
  Post([this] { dlg_.EnableCommandButtons(true); });
}
void CTesmarDlg::SessionEvents::OnGivenUp(modlink::GiveUp why) {
  Post([this, why] { dlg_.GiveUpPort(why); });
}
// The list follows the system's ports as it does when they change by themselves: the selection
// stays on a port that is still listed ("刷新" would select the first).
void CTesmarDlg::SessionEvents::OnPortsChanged() {
  Post([this] { dlg_.OnPortsChanged(); });
}

// ---- On the user-interface thread: show -------------------------------------------------------

void CTesmarDlg::ShowSearchStep(const modlink::SearchStep& step) {
  modlink::LineCodes(step.line, m_serial);
  // The rate is shown once, before its first parity.
  if (step.line.parity == 0) ui_.SelectEntryByText(res::IDC_BAUD, std::to_string(step.line.baud));
  ui_.SelectEntryByText(res::IDC_PARITY, modlink::ParityName(step.line.parity));
  ui_.SelectEntryByText(res::IDC_DATABITS, std::to_string(step.line.dataBits));
  ui_.SelectEntryByText(res::IDC_STOPBITS, std::to_string(step.line.stopBits));
  ui_.SetProgress(res::IDC_SEARCH_PROGRESS,
                  (step.round - 1) * modlink::kSearchCombinations + step.index,
                  step.rounds * modlink::kSearchCombinations);
  ui_.SetVisible(res::IDC_SEARCH_PROGRESS, true);
  ui_.SetToolTip(res::IDC_MODULE_STATUS, linktext::SearchStep(step));
}

// "写入成功" only when the module then holds exactly what was sent, as its settings read back
// say. The window shows those settings (or, when the line could not follow a verified answer,
// that answer), never an answer to the write that was not checked; the line follows the module,
// and label 1005 tells whether it could be set.
void CTesmarDlg::ShowWritten(const modlink::WriteResult& result, const modlink::Line& line) {
  using modlink::Error;
  if (result.readBack) {
    DecodeSettingsReply(result.held);
  } else if (result.replied && result.error == Error::LineNotSet) {
    DecodeSettingsReply(result.reported);
  }
  const bool lineTried = result.error != Error::SendFailed && result.error != Error::BadRequest &&
                         result.error != Error::NotOpen && result.error != Error::PortLost;
  if (lineTried) {
    FollowLine(line);
    ui_.SetText(res::IDC_PORT_STATUS, result.lineSet ? text::T(text::Id::LineSet) : text::T(text::Id::LineFailed));
    ui_.SetToolTip(res::IDC_PORT_STATUS,
                   result.lineSet ? text::F(text::Id::LineSetTip, {modlink::LineText(line)}) : std::string());
  }
  // A verified answer leaves only the line to fail: the module took the values all the same. A
  // write whose request went out and that nothing read back showed taken or not (no answer, the
  // port lost) may have been taken: the window says so, as tesmar-cli does.
  const bool verified = result.error == Error::None || result.error == Error::LineNotSet;
  const bool mayHold =
      !verified && (lineTried || result.error == Error::PortLost) && !result.readBack;
  if (mayHold) {
    SetModuleStatus(text::T(text::Id::WriteMayHoldNew), text::T(text::Id::WriteMayHoldNewTip));
  } else {
    SetModuleStatus(verified ? text::T(text::Id::WriteOk) : text::T(text::Id::WriteFailed));
  }
}

void CTesmarDlg::FollowLine(const modlink::Line& line) {
  modlink::LineCodes(line, m_serial);
  if (modlink::FindingOf(m_profile) == modlink::Finding::Search) {
    ui_.SelectEntryByText(res::IDC_BAUD, std::to_string(line.baud));
    ui_.SelectEntryByText(res::IDC_PARITY, modlink::ParityName(line.parity));
  }
}

// The port is closed: label 1005 says why, label 1006 shows "未插入模块", and the window is reset
// for the next opening.
void CTesmarDlg::GiveUpPort(modlink::GiveUp why) {
  if (m_portsStale) FollowPorts();  // what changed while the port was open
  ui_.SetVisible(res::IDC_SEARCH_PROGRESS, false);
  ui_.SetText(res::IDC_PORT_STATUS,
              why == modlink::GiveUp::LineRefused ? text::T(text::Id::LineFailed) : text::T(text::Id::PortClosed));
  ui_.SetToolTip(res::IDC_PORT_STATUS, "");
  // A write that the port's loss cut short keeps saying that the module may hold its settings.
  if (ui_.GetText(res::IDC_MODULE_STATUS) != text::T(text::Id::WriteMayHoldNew))
    SetModuleStatus(text::T(text::Id::NoModule));
  ClearIdentity();  // no module: nothing of one is shown
  ResetPortControls();
  EnableCommandButtons(true);
}

void CTesmarDlg::DecodeIdentityReply(const proto::Identity& identity) {
  std::copy(identity.stored.begin(), identity.stored.end(), m_idReply);
  SetModuleStatus(text::T(text::Id::ModuleFound));
  ui_.SetText(res::IDC_MODEL, GbkToUtf8(identity.model));
  ui_.SetText(res::IDC_VERSION, GbkToUtf8(identity.version));
  ui_.SetText(res::IDC_SERIALNO, GbkToUtf8(identity.serialNo));
}

// Each setting in its control; in search mode the module's serial rate and parity in the line's
// drop-downs too, since the line follows the module.
void CTesmarDlg::DecodeSettingsReply(const proto::Record& record) {
  const bool search = modlink::FindingOf(m_profile) == modlink::Finding::Search;
  for (const settings::Setting& s : settings::All()) {
    m_placeholders[static_cast<size_t>(s.id)].reset();
    const std::string text = settings::Text(m_profile, s.id, record);
    if (!settings::Listed(s.id)) {
      ui_.SetText(s.control, text);
      continue;
    }
    SelectValue(s.control, text);
    if (search && s.id == settings::Id::SerialRate) SelectValue(res::IDC_BAUD, text);
    if (search && s.id == settings::Id::Parity) SelectValue(res::IDC_PARITY, text);
  }
}

void CTesmarDlg::SelectValue(int id, const std::string& text) {
  int found = -1;
  for (int i = 0; i < ui_.EntryCount(id) && found < 0 && !text.empty(); ++i) {
    if (ui_.EntryText(id, i) == text) found = i;
  }
  ui_.SelectIndex(id, found);
}
