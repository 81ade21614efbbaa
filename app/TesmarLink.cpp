// Opening and closing the port, the exchanges with the module, and the read and write commands.
#include <algorithm>
#include <string>

#include "app/LinkTexts.h"
#include "app/TesmarDlg.h"
#include "config/Gbk.h"
#include "config/KeyValue.h"
#include "link/Exchange.h"
#include "link/Protocol.h"
#include "res/Resource.h"

namespace {

// The line drop-downs that are locked while the port is open in search mode.
constexpr int kLineControls[] = {res::IDC_PORT, res::IDC_BAUD, res::IDC_DATABITS, res::IDC_PARITY,
                                 res::IDC_STOPBITS};
// Serial library codes of the entries of m_dataBitsTable (5..8) and m_stopBitsTable (1, 2).
constexpr int32_t kDataBitsCodes[] = {linecode::kData5, linecode::kData6, linecode::kData7,
                                      linecode::kData8};
constexpr int32_t kStopBitsCodes[] = {linecode::kStop1, linecode::kStop2};
// A port's text is "COM" and its number.
constexpr size_t kPortPrefixLength = 3;
// Waits of the write command: for the reply, then before the line follows the module.
constexpr int kWriteReplyWaitMs = 1000;
constexpr int kWriteLineWaitMs = 1000;

template <size_t N>
int IndexOf(const int32_t (&table)[N], int32_t value) {
  for (size_t i = 0; i < N; ++i) {
    if (table[i] == value) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// ---- The worker's control changes ---------------------------------------------------------------

void CTesmarDlg::WorkerUiQueue::Post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(work));
  }
  target_.Post([this, alive = alive_] {
    if (alive.lock()) Drain();
  });
}

void CTesmarDlg::WorkerUiQueue::Drain() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (pending_.empty()) return;
      work = std::move(pending_.front());
      pending_.pop_front();
    }
    work();
  }
}

// ---- Opening and closing ----------------------------------------------------------------------

void CTesmarDlg::OnOpenClose() {
  if (ui_.GetText(res::IDC_OPEN) == linktext::kOpen) {
    OpenPort();
  } else {
    ClosePort();
  }
}

void CTesmarDlg::ResetPortControls() {
  ui_.SetText(res::IDC_OPEN, linktext::kOpen);
  EnableLineControls(true);
}

void CTesmarDlg::EnableLineControls(bool enabled) {
  for (int id : kLineControls) ui_.Enable(id, enabled);
}

bool CTesmarDlg::StopRunning() {
  bool held;
  {
    std::lock_guard<std::mutex> lock(m_handoffMutex);
    m_portOpen.store(0);
    held = m_portHeld;
    m_portHeld = false;
  }
  if (svc_.clock != nullptr) svc_.clock->Wake();
  return held;
}

void CTesmarDlg::JoinWorker() {
  if (m_hThread.joinable()) m_hThread.join();
  m_uiQueue.Drain();
}

void CTesmarDlg::OpenPort() {
  // A worker of the last opening may still be on its way out: let it finish and close the port,
  // and show what it had to say, before anything of the new opening happens.
  if (StopRunning()) svc_.serial->Close(m_serial.port);
  JoinWorker();

  ui_.SetText(res::IDC_OPEN, linktext::kClose);
  if (ReadSelectedType() != 1) {
    ErrorBox("配置文件Type读取错误！");
    ui_.SetText(res::IDC_OPEN, linktext::kOpen);
    return;
  }
  if (ReadModuleProfile() != 1) {
    ErrorBox("配置文件File读取错误！");
    ui_.SetText(res::IDC_OPEN, linktext::kOpen);
    return;
  }
  if (ui_.SelectedIndex(res::IDC_PORT) < 0) {
    ui_.SetText(res::IDC_OPEN, linktext::kOpen);
    return;
  }
  const std::string portText = ui_.SelectedText(res::IDC_PORT);
  m_serial.port = cfg::ToInt(
      portText.size() > kPortPrefixLength ? portText.substr(kPortPrefixLength) : std::string());
  FillLineCodes();

  if (svc_.serial->Open(m_serial.port) != 0) {
    ui_.SetText(res::IDC_PORT_STATUS, linktext::kPortOpenFailed);
    ui_.SetToolTip(res::IDC_PORT_STATUS, svc_.serial->LastOpenErrorText(m_serial.port));
    ui_.SetText(res::IDC_OPEN, linktext::kOpen);
    m_portOpen.store(0);
    svc_.serial->Close(m_serial.port);
    EnableLineControls(true);
    return;
  }
  ui_.SetText(res::IDC_PORT_STATUS, linktext::kPortOpened);
  ui_.SetToolTip(res::IDC_PORT_STATUS, "");
  if (m_profile.search == 1) EnableLineControls(false);
  m_shuttingDown.store(false);
  m_portOpen.store(1);
  m_workerRunning.store(true);
  m_hThread = std::thread([this] {
    WorkerProc();
    m_workerRunning.store(false);
  });
  m_threadId = m_hThread.get_id();
}

// The line codes from the drop-downs; a text outside a table leaves its code as it was.
void CTesmarDlg::FillLineCodes() {
  const int rate = proto::RateIndex(cfg::ToInt(ui_.SelectedText(res::IDC_BAUD)));
  if (rate >= 0) m_serial.baudCode = proto::BaudCodeOfIndex(rate);
  const int dataBits =
      IndexOf(m_dataBitsTable, cfg::ToInt(ui_.SelectedText(res::IDC_DATABITS)));
  if (dataBits >= 0) m_serial.dataBitsCode = kDataBitsCodes[dataBits];
  const int parity = proto::ParityIndex(ui_.SelectedText(res::IDC_PARITY));
  if (parity >= 0) m_serial.parityCode = proto::ParityCodeOfIndex(parity);
  const int stopBits =
      IndexOf(m_stopBitsTable, cfg::ToInt(ui_.SelectedText(res::IDC_STOPBITS)));
  if (stopBits >= 0) m_serial.stopBitsCode = kStopBitsCodes[stopBits];
}

void CTesmarDlg::ClosePort() {
  ui_.SetText(res::IDC_OPEN, linktext::kOpen);
  EnableLineControls(true);
  if (!StopRunning()) return;  // a running worker takes its closing exit
  // The worker ended with the module found and left the port to the buttons.
  JoinWorker();
  svc_.serial->Close(m_serial.port);
  ui_.SetText(res::IDC_PORT_STATUS, linktext::kPortClosed);
  ui_.SetText(res::IDC_MODULE_STATUS, linktext::kNoModule);
}

void CTesmarDlg::Shutdown() {
  m_shuttingDown.store(true);
  const bool held = StopRunning();
  if (m_hThread.joinable()) m_hThread.join();
  if (held && svc_.serial != nullptr) svc_.serial->Close(m_serial.port);
}

// ---- Exchanges --------------------------------------------------------------------------------

Clock::StopFn CTesmarDlg::WaitStop() {
  if (svc_.dispatcher->OnUiThread()) return {};
  return [this] { return m_portOpen.load() != 1 || m_shuttingDown.load(); };
}

int CTesmarDlg::SetLineNow() {
  std::lock_guard<std::mutex> lock(m_portMutex);
  return svc_.serial->SetLine(m_serial.port, m_serial.baudCode, m_serial.Mode()) == 0 ? 1 : 0;
}

int CTesmarDlg::RunRequest(const std::vector<uint8_t>& request, int waitMs,
                           void (CTesmarDlg::*decode)(const uint8_t*, int)) {
  const Clock::StopFn stop = WaitStop();
  std::lock_guard<std::mutex> lock(m_portMutex);
  exch::Reply reply;
  exch::Options options;
  options.stop = stop;
  if (exch::Run(*svc_.serial, *svc_.clock, m_serial.port, request, waitMs, reply, options) !=
      exch::Outcome::Reply) {
    return 0;
  }
  (this->*decode)(reply.bytes, reply.count);
  return 1;
}

int CTesmarDlg::RequestIdentity() {
  return RunRequest(proto::BuildIdentifyRequest(m_profile), exch::kIdentifyWaitMs,
                    &CTesmarDlg::DecodeIdentityReply);
}

int CTesmarDlg::RequestSettings() {
  return RunRequest(proto::BuildSettingsRequest(m_profile), exch::kSettingsWaitMs,
                    &CTesmarDlg::DecodeSettingsReply);
}

void CTesmarDlg::DecodeIdentityReply(const uint8_t* reply, int count) {
  const proto::Identity id = proto::DecodeIdentity(reply, count);
  std::copy(id.stored.begin(), id.stored.end(), m_idReply);
  ui_.SetText(res::IDC_MODULE_STATUS, linktext::kFound);
  ui_.SetText(res::IDC_MODEL, GbkToUtf8(id.model));
  ui_.SetText(res::IDC_VERSION, GbkToUtf8(id.version));
  ui_.SetText(res::IDC_SERIALNO, GbkToUtf8(id.serialNo));
}

void CTesmarDlg::DecodeSettingsReply(const uint8_t* reply, int count) {
  const bool search = m_profile.search == 1;
  for (const proto::ModuleSettings& s : proto::DecodeSettings(m_profile, reply, count)) {
    ui_.SelectEntryByText(res::IDC_MODULE_BAUD, s.serialRate);
    if (search) ui_.SelectEntryByText(res::IDC_BAUD, s.serialRate);
    ui_.SelectEntryByText(res::IDC_MODULE_PARITY, s.parity);
    if (search) ui_.SelectEntryByText(res::IDC_PARITY, s.parity);
    ui_.SetText(res::IDC_ADDRESS, std::to_string(s.address));
    ui_.SelectEntryByText(res::IDC_AIR_RATE, s.airRate);
    ui_.SetText(res::IDC_FREQ, s.frequency);
    ui_.SetText(res::IDC_CHANNEL, std::to_string(s.channel));
    ui_.SelectEntryByText(res::IDC_POWER, s.power);
  }
}

// ---- The read and write commands ----------------------------------------------------------------

void CTesmarDlg::OnReadInfo() {
  const int ok = RequestIdentity();
  ui_.SetText(res::IDC_MODULE_STATUS, ok == 1 ? linktext::kReadOk : linktext::kReadFailed);
}

void CTesmarDlg::OnReadSettings() {
  const int ok = RequestSettings();
  ui_.SetText(res::IDC_MODULE_STATUS, ok == 1 ? linktext::kReadOk : linktext::kReadFailed);
}

void CTesmarDlg::OnWriteSettings() { WriteSettings(); }

int CTesmarDlg::WriteSettings() {
  proto::SettingsTexts texts;
  texts.serialRate = ui_.SelectedText(res::IDC_MODULE_BAUD);
  texts.parity = ui_.SelectedText(res::IDC_MODULE_PARITY);
  texts.address = ui_.GetText(res::IDC_ADDRESS);
  texts.airRate = ui_.SelectedText(res::IDC_AIR_RATE);
  texts.frequency = ui_.GetText(res::IDC_FREQ);
  texts.channel = ui_.GetText(res::IDC_CHANNEL);
  texts.power = ui_.SelectedText(res::IDC_POWER);
  proto::WriteRequest request;
  if (!proto::BuildWriteRequest(m_profile, texts, request)) {
    ui_.SetText(res::IDC_MODULE_STATUS, linktext::kWriteFailed);
    return 0;
  }

  std::lock_guard<std::mutex> lock(m_portMutex);
  m_serial.baudCode = request.baudCode;
  m_serial.parityCode = request.parityCode;
  if (m_profile.search == 1) {
    ui_.SelectEntryByText(res::IDC_BAUD, texts.serialRate);
    ui_.SelectEntryByText(res::IDC_PARITY, texts.parity);
  }
  SerialLibrary& serial = *svc_.serial;
  const int port = m_serial.port;
  if (serial.Flush(port, flushsel::kBoth) != 0) serial.Flush(port, flushsel::kBoth);
  const int length = static_cast<int>(request.bytes.size());
  if (serial.Write(port, request.bytes.data(), length) != length) {
    ui_.SetText(res::IDC_MODULE_STATUS, linktext::kWriteFailed);
    return 0;
  }
  ui_.SetText(res::IDC_MODULE_STATUS, linktext::kWriting);
  svc_.clock->SleepMs(kWriteReplyWaitMs);
  exch::Reply reply;
  if (exch::ReadReply(serial, port, reply) > 0) {
    DecodeSettingsReply(reply.bytes, reply.count);
    ui_.SetText(res::IDC_MODULE_STATUS, linktext::kWriteOk);
  }
  svc_.clock->SleepMs(kWriteLineWaitMs);
  if (serial.SetLine(port, m_serial.baudCode, m_serial.Mode()) != 0) {
    ui_.SetText(res::IDC_PORT_STATUS, linktext::kLineFailed);
    return 0;
  }
  ui_.SetText(res::IDC_PORT_STATUS, linktext::kLineSet);
  ui_.SetText(res::IDC_MODULE_STATUS, linktext::kWriteOk);
  return 1;
}
