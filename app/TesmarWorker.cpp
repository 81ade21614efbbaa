// The worker of an open port: sets the line, probes the module, searches its serial rate and
// parity when the module type asks for it, and then watches that the port is still there.
//
// It looks at the run flag only at fixed points. Its waits end early once the flag is cleared,
// so that a close, a new opening or the window's closing never waits out a probe. It never waits
// for the user-interface thread: its control changes are queued for that thread.
#include <string>

#include "app/LinkTexts.h"
#include "app/TesmarDlg.h"
#include "link/Protocol.h"
#include "res/Resource.h"

namespace {

constexpr int kPassWaitMs = 500;      // after each pass, and before each rate of the search
constexpr int kRefreshDelayMs = 100;  // after a lost port, before the port list is refreshed
constexpr int kSearchDataBits = 8;
constexpr int kSearchStopBits = 1;

}  // namespace

bool CTesmarDlg::WorkerWait(int ms) { return svc_.clock->WaitMs(ms, WaitStop()); }

void CTesmarDlg::WorkerProc() {
  bool found = false;
  for (;;) {
    if (m_portOpen.load() != 1) {
      ClosingExit();
      return;
    }
    PassEnd end = PassEnd::Next;
    if (m_profile.search == 0) {
      end = FixedPass();
    } else if (m_profile.search == 1) {
      end = found ? WatchPass(found) : SearchPass(found);
    }  // any other value: the pass sends nothing
    if (end == PassEnd::Stop) return;
    WorkerWait(kPassWaitMs);
  }
}

CTesmarDlg::PassEnd CTesmarDlg::FixedPass() {
  if (SetLineNow() != 1) {
    GiveUpPort(linktext::kLineFailed);
    return PassEnd::Stop;
  }
  if (m_portOpen.load() != 1) {
    ClosingExit();
    return PassEnd::Stop;
  }
  if (RequestIdentity() == 1 && RequestSettings() == 1) {
    // The module is found: the port stays open for the read and write commands.
    if (!HandPortToButtons()) ClosingExit();
    return PassEnd::Stop;
  }
  return PassEnd::Next;
}

CTesmarDlg::PassEnd CTesmarDlg::SearchPass(bool& found) {
  ui_.SetText(res::IDC_MODULE_STATUS, linktext::kSearching);
  for (int32_t rate : m_baudTable) {
    if (found && m_portOpen.load() == 1) {
      ui_.SetText(res::IDC_MODULE_STATUS, linktext::kFound);
      break;
    }
    WorkerWait(kPassWaitMs);
    if (m_portOpen.load() != 1) {
      ClosingExit();
      return PassEnd::Stop;
    }
    const int rateIndex = proto::RateIndex(rate);
    if (rateIndex >= 0) {
      std::lock_guard<std::mutex> lock(m_portMutex);
      m_serial.baudCode = proto::BaudCodeOfIndex(rateIndex);
    }
    ui_.SelectEntryByText(res::IDC_BAUD, std::to_string(rate));
    for (int parity = 0; parity < proto::kParityCount && !found; ++parity) {
      if (!TryCombination(parity, found)) return PassEnd::Stop;
    }
  }
  return PassEnd::Next;
}

// One parity at the current rate. False when the worker has ended.
bool CTesmarDlg::TryCombination(int parityIndex, bool& found) {
  {
    std::lock_guard<std::mutex> lock(m_portMutex);
    m_serial.parityCode = proto::ParityCodeOfIndex(parityIndex);
  }
  ui_.SelectEntryByText(res::IDC_PARITY, proto::ParityText(parityIndex));
  if (m_portOpen.load() != 1) {
    ClosingExit();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_portMutex);
    m_serial.dataBitsCode = linecode::kData8;
    m_serial.stopBitsCode = linecode::kStop1;
  }
  ui_.SelectEntryByText(res::IDC_DATABITS, std::to_string(kSearchDataBits));
  ui_.SelectEntryByText(res::IDC_STOPBITS, std::to_string(kSearchStopBits));
  if (SetLineNow() != 1) {
    GiveUpPort(linktext::kLineFailed);
    return false;
  }
  if (m_portOpen.load() != 1) {
    ClosingExit();
    return false;
  }
  if (RequestIdentity() == 1 && RequestSettings() == 1) found = true;
  return true;
}

CTesmarDlg::PassEnd CTesmarDlg::WatchPass(bool& found) {
  {
    std::lock_guard<std::mutex> lock(m_portMutex);
    if (svc_.serial->Flush(m_serial.port, flushsel::kPresence) == 0) return PassEnd::Next;
  }
  found = false;
  GiveUpPort(linktext::kPortClosed);
  svc_.clock->WaitMs(kRefreshDelayMs, [this] { return m_shuttingDown.load(); });
  m_uiQueue.Post([this] { OnRefreshPorts(); });
  return PassEnd::Stop;
}

bool CTesmarDlg::HandPortToButtons() {
  std::lock_guard<std::mutex> lock(m_handoffMutex);
  if (m_portOpen.load() != 1) return false;
  m_portHeld = true;
  return true;
}

void CTesmarDlg::ClosingExit() { GiveUpPort(linktext::kPortClosed); }

// Closes the port, shows why on label 1005 and "未插入模块" on label 1006, and resets the
// window for the next opening.
void CTesmarDlg::GiveUpPort(const char* portText) {
  {
    std::lock_guard<std::mutex> lock(m_portMutex);
    svc_.serial->Close(m_serial.port);
  }
  ui_.SetText(res::IDC_PORT_STATUS, portText);
  ui_.SetText(res::IDC_MODULE_STATUS, linktext::kNoModule);
  m_portOpen.store(0);
  ResetPortControls();
}
