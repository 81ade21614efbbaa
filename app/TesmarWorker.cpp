// The worker of an open port: sets the line, probes the module, searches its serial rate and
// parity when the module type asks for it, and then watches that the device is still there,
// running the buttons' exchanges between its own.
//
// It holds the port from the opening until it gives the port up: on a close, on a line setting
// that the device refuses, or as soon as anything shows that the device has gone. Its waits end
// early once the run flag is cleared, so that a close, a new opening or the window's closing
// never waits out a probe. It never waits for the user-interface thread: its control changes are
// queued for that thread.
#include <string>

#include "app/LinkTexts.h"
#include "app/TesmarDlg.h"
#include "link/Protocol.h"
#include "res/Resource.h"

namespace {

constexpr int kPassWaitMs = 500;      // after each pass: the presence test runs this often
constexpr int kRefreshDelayMs = 100;  // after a lost port, before the port list is refreshed

}  // namespace

bool CTesmarDlg::WorkerWait(int ms) {
  return svc_.clock->WaitMs(
      ms, [this] { return m_portOpen.load() != 1 || m_commandPending.load(); });
}

void CTesmarDlg::WorkerProc() {
  m_givenUp = false;
  bool found = false;
  for (;;) {
    if (m_portOpen.load() != 1) {
      ClosingExit();
      return;
    }
    if (m_commandPending.load()) {
      if (RunCommands() == PassEnd::Stop) return;
      continue;
    }
    PassEnd end = PassEnd::Next;
    if (found || (m_profile.search != 0 && m_profile.search != 1)) {
      end = WatchPass();  // any other mode value probes nothing: it only watches
    } else if (m_profile.search == 0) {
      end = FixedPass(found);
    } else {
      end = SearchPass(found);
    }
    if (end == PassEnd::Stop) return;
    WorkerWait(kPassWaitMs);
  }
}

modlink::Error CTesmarDlg::SetLineNow() {
  modlink::Line line;
  if (!modlink::LineOfCodes(m_serial, line)) return modlink::Error::LineNotSet;
  return m_link->SetLine(line);
}

CTesmarDlg::PassEnd CTesmarDlg::FixedPass(bool& found) {
  const modlink::Error lineError = SetLineNow();
  if (Ends(lineError)) return EndOn(lineError);
  if (lineError != modlink::Error::None) {
    GiveUpPort(linktext::kLineFailed);  // refused while the device is there
    return PassEnd::Stop;
  }
  if (m_portOpen.load() != 1) return EndOn(modlink::Error::Stopped);
  return Probe(found);
}

CTesmarDlg::PassEnd CTesmarDlg::SearchPass(bool& found) {
  SetModuleStatus(linktext::kSearching);
  proto::Identity identity;
  proto::Record settings{};
  const modlink::Error error = m_link->Search(
      identity, settings, [this](const modlink::SearchStep& step) { return SearchStep(step); });
  if (!m_givenUp) ui_.SetVisible(res::IDC_SEARCH_PROGRESS, false);
  if (error == modlink::Error::None) {
    found = true;
    DecodeIdentityReply(identity);
    DecodeSettingsReply(settings);
    return PassEnd::Next;
  }
  if (Ends(error)) return EndOn(error);
  if (error == modlink::Error::LineNotSet) {
    GiveUpPort(linktext::kLineFailed);
    return PassEnd::Stop;
  }
  return PassEnd::Next;  // no combination answered: the next pass starts over
}

bool CTesmarDlg::SearchStep(const modlink::SearchStep& step) {
  if (m_portOpen.load() != 1) return false;
  if (m_commandPending.load() && RunCommands() == PassEnd::Stop) return false;
  if (m_portOpen.load() != 1) return false;
  {
    std::lock_guard<std::mutex> lock(m_serialMutex);
    modlink::LineCodes(step.line, m_serial);
  }
  // The rate is shown once, before its first parity.
  if (step.line.parity == 0) ui_.SelectEntryByText(res::IDC_BAUD, std::to_string(step.line.baud));
  ui_.SelectEntryByText(res::IDC_PARITY, proto::ParityText(step.line.parity));
  ui_.SelectEntryByText(res::IDC_DATABITS, std::to_string(step.line.dataBits));
  ui_.SelectEntryByText(res::IDC_STOPBITS, std::to_string(step.line.stopBits));
  ui_.SetProgress(res::IDC_SEARCH_PROGRESS, step.index, modlink::kSearchCombinations);
  ui_.SetVisible(res::IDC_SEARCH_PROGRESS, true);
  ui_.SetToolTip(res::IDC_MODULE_STATUS, linktext::SearchStep(step));
  return true;
}

// The presence test: nothing is sent.
CTesmarDlg::PassEnd CTesmarDlg::WatchPass() {
  if (m_link->Present()) return PassEnd::Next;
  LosePort();
  return PassEnd::Stop;
}

bool CTesmarDlg::Ends(modlink::Error error) {
  return error == modlink::Error::PortLost || error == modlink::Error::Stopped;
}

CTesmarDlg::PassEnd CTesmarDlg::EndOn(modlink::Error error) {
  if (error == modlink::Error::PortLost) {
    LosePort();
  } else if (!m_givenUp) {
    ClosingExit();
  }
  return PassEnd::Stop;
}

void CTesmarDlg::ClosingExit() { GiveUpPort(linktext::kPortClosed); }

// The device has gone: the port is given up like a close, and the port list, which has most
// likely lost the device, is read again.
void CTesmarDlg::LosePort() {
  GiveUpPort(linktext::kPortClosed);
  svc_.clock->WaitMs(kRefreshDelayMs, [this] { return m_joining.load(); });
  m_uiQueue.Post([this] { OnRefreshPorts(); });
}

// Closes the port, shows why on label 1005 and "未插入模块" on label 1006, drops the buttons'
// exchanges that wait, and resets the window for the next opening.
void CTesmarDlg::GiveUpPort(const char* portText) {
  svc_.serial->Close(m_serial.port);
  m_givenUp = true;
  {
    std::lock_guard<std::mutex> lock(m_commandMutex);
    m_acceptCommands = false;
    m_commands.clear();
    m_commandPending.store(false);
  }
  ui_.SetVisible(res::IDC_SEARCH_PROGRESS, false);
  ui_.SetText(res::IDC_PORT_STATUS, portText);
  SetModuleStatus(linktext::kNoModule);
  m_portOpen.store(0);
  ResetPortControls();
  EnableCommandButtons(true);
}
