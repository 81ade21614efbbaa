// Opening and closing the port, and the read and write buttons on the user-interface thread:
// they check what they can at once and hand their exchanges to the worker.
#include <string>

#include "app/LinkTexts.h"
#include "app/TesmarDlg.h"
#include "config/KeyValue.h"
#include "link/Protocol.h"
#include "res/Resource.h"

namespace {

// The line drop-downs that are locked while the port is open in search mode.
constexpr int kLineControls[] = {res::IDC_PORT, res::IDC_BAUD, res::IDC_DATABITS, res::IDC_PARITY,
                                 res::IDC_STOPBITS};
// The buttons that are locked while a button's exchange waits or runs.
constexpr int kCommandButtons[] = {res::IDC_OPEN, res::IDC_READ_INFO, res::IDC_READ_SETTINGS,
                                   res::IDC_WRITE};
// A port's text is "COM" and its number.
constexpr size_t kPortPrefixLength = 3;

// The control that holds each value of a write.
int ControlOf(proto::Field field) {
  switch (field) {
    case proto::Field::SerialRate: return res::IDC_MODULE_BAUD;
    case proto::Field::Parity: return res::IDC_MODULE_PARITY;
    case proto::Field::Address: return res::IDC_ADDRESS;
    case proto::Field::AirRate: return res::IDC_AIR_RATE;
    case proto::Field::Frequency: return res::IDC_FREQ;
    case proto::Field::Channel: return res::IDC_CHANNEL;
    case proto::Field::Power: return res::IDC_POWER;
  }
  return 0;
}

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

void CTesmarDlg::EnableCommandButtons(bool enabled) {
  for (int id : kCommandButtons) ui_.Enable(id, enabled);
}

void CTesmarDlg::SetModuleStatus(const char* text, const std::string& toolTip) {
  ui_.SetText(res::IDC_MODULE_STATUS, text);
  ui_.SetToolTip(res::IDC_MODULE_STATUS, toolTip);
}

void CTesmarDlg::StopRunning() {
  m_portOpen.store(0);
  if (svc_.clock != nullptr) svc_.clock->Wake();
}

void CTesmarDlg::JoinWorker() {
  m_joining.store(true);
  if (svc_.clock != nullptr) svc_.clock->Wake();
  if (m_hThread.joinable()) m_hThread.join();
  m_link.reset();
  m_uiQueue.Drain();
}

void CTesmarDlg::OpenPort() {
  // A worker of the last opening may still be on its way out: let it finish and close the port,
  // and show what it had to say, before anything of the new opening happens.
  StopRunning();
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

  modlink::Options options;
  options.stop = [this] { return m_portOpen.load() != 1; };
  m_link = std::make_unique<modlink::ModuleLink>(*svc_.serial, *svc_.clock, m_profile, options);
  modlink::Line line;  // the worker sets the line; a code outside the tables fails it there
  modlink::LineOfCodes(m_serial, line);
  m_link->Attach(m_serial.port, line);

  m_joining.store(false);
  m_portOpen.store(1);
  {
    std::lock_guard<std::mutex> lock(m_commandMutex);
    m_acceptCommands = true;
  }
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
  if (dataBits >= 0) m_serial.dataBitsCode = linecode::kDataBitsCodes[dataBits];
  const int parity = proto::ParityIndex(ui_.SelectedText(res::IDC_PARITY));
  if (parity >= 0) m_serial.parityCode = proto::ParityCodeOfIndex(parity);
  const int stopBits =
      IndexOf(m_stopBitsTable, cfg::ToInt(ui_.SelectedText(res::IDC_STOPBITS)));
  if (stopBits >= 0) m_serial.stopBitsCode = linecode::kStopBitsCodes[stopBits];
}

// The worker holds the port for as long as it is open: it takes its closing exit, which closes
// the port and shows "串口已关闭" and "未插入模块".
void CTesmarDlg::ClosePort() {
  ui_.SetText(res::IDC_OPEN, linktext::kOpen);
  EnableLineControls(true);
  StopRunning();
}

void CTesmarDlg::Shutdown() {
  StopRunning();
  m_joining.store(true);
  if (svc_.clock != nullptr) svc_.clock->Wake();
  if (m_hThread.joinable()) m_hThread.join();
  m_link.reset();
}

// ---- The read and write buttons -----------------------------------------------------------------

bool CTesmarDlg::StartCommand(Command command) {
  {
    std::lock_guard<std::mutex> lock(m_commandMutex);
    if (!m_acceptCommands || m_portOpen.load() != 1) return false;
    m_commands.push_back(std::move(command));
    m_commandPending.store(true);
  }
  // The worker enables them again through its queue, which this thread applies after this.
  EnableCommandButtons(false);
  svc_.clock->Wake();
  return true;
}

void CTesmarDlg::OnReadInfo() {
  if (!StartCommand([this] { return ReadInfoNow(); })) SetModuleStatus(linktext::kReadFailed);
}

void CTesmarDlg::OnReadSettings() {
  if (!StartCommand([this] { return ReadSettingsNow(); })) SetModuleStatus(linktext::kReadFailed);
}

// The values are checked here, before anything is sent: a refused one is never written.
void CTesmarDlg::OnWriteSettings() {
  proto::SettingsTexts texts;
  texts.serialRate = ui_.SelectedText(res::IDC_MODULE_BAUD);
  texts.parity = ui_.SelectedText(res::IDC_MODULE_PARITY);
  texts.address = ui_.GetText(res::IDC_ADDRESS);
  texts.airRate = ui_.SelectedText(res::IDC_AIR_RATE);
  texts.frequency = ui_.GetText(res::IDC_FREQ);
  texts.channel = ui_.GetText(res::IDC_CHANNEL);
  texts.power = ui_.SelectedText(res::IDC_POWER);
  proto::WriteRequest request;
  std::vector<proto::Field> refused;
  if (!proto::BuildWriteRequest(m_profile, texts, request, &refused)) {
    ShowRefusals(refused);
    return;
  }
  const proto::Record values = request.values;
  if (!StartCommand([this, values] { return WriteNow(values); })) {
    SetModuleStatus(linktext::kWriteFailed);
  }
}

void CTesmarDlg::ShowRefusals(const std::vector<proto::Field>& refused) {
  std::string all;
  for (proto::Field field : refused) {
    const std::string why = linktext::Refusal(field, m_profile);
    ui_.MarkRefused(ControlOf(field), why);
    all += (all.empty() ? "" : "\n") + why;
  }
  SetModuleStatus(linktext::kWriteFailed, all.empty() ? linktext::kProfileCannotWrite : all);
}
