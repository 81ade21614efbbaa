// The exchanges with the module on the worker's thread: the probe, and the exchanges that the
// read and write buttons hand over. What they show goes through the worker's control queue.
#include <algorithm>
#include <string>

#include "app/LinkTexts.h"
#include "app/TesmarDlg.h"
#include "config/Gbk.h"
#include "link/Protocol.h"
#include "res/Resource.h"

// Both requests must be answered, the settings with a settings record, before anything is shown:
// line noise or a module forwarding radio traffic answers the identify request too.
CTesmarDlg::PassEnd CTesmarDlg::Probe(bool& found) {
  proto::Identity identity;
  proto::Record settings{};
  modlink::Error error = m_link->Identify(identity);
  if (error == modlink::Error::None) error = m_link->ReadSettings(settings);
  if (error == modlink::Error::None) {
    found = true;
    DecodeIdentityReply(identity);
    DecodeSettingsReply(settings);
    return PassEnd::Next;
  }
  return Ends(error) ? EndOn(error) : PassEnd::Next;
}

CTesmarDlg::PassEnd CTesmarDlg::RunCommands() {
  for (;;) {
    Command command;
    {
      std::lock_guard<std::mutex> lock(m_commandMutex);
      if (m_commands.empty()) {
        m_commandPending.store(false);
        return PassEnd::Next;
      }
      command = std::move(m_commands.front());
      m_commands.pop_front();
    }
    // A command that ends the worker has given the port up, which enables the buttons too.
    if (command() == PassEnd::Stop) return PassEnd::Stop;
    EnableCommandButtons(true);
  }
}

// Button 1002: any reply is an identity reply; its first bytes are not defined, and a short one
// is legitimate.
CTesmarDlg::PassEnd CTesmarDlg::ReadInfoNow() {
  proto::Identity identity;
  const modlink::Error error = m_link->Identify(identity);
  if (Ends(error)) return EndOn(error);
  if (error == modlink::Error::None) DecodeIdentityReply(identity);
  SetModuleStatus(error == modlink::Error::None ? linktext::kReadOk : linktext::kReadFailed);
  return PassEnd::Next;
}

// Button 1003: only a settings record is a reply.
CTesmarDlg::PassEnd CTesmarDlg::ReadSettingsNow() {
  proto::Record settings{};
  const modlink::Error error = m_link->ReadSettings(settings);
  if (Ends(error)) return EndOn(error);
  if (error == modlink::Error::None) DecodeSettingsReply(settings);
  SetModuleStatus(error == modlink::Error::None ? linktext::kReadOk : linktext::kReadFailed);
  return PassEnd::Next;
}

// Button 1004: "写入成功" only when the module reports exactly what was sent. The window then
// shows what the module reports, and the line follows it; label 1005 tells whether the line
// could be set.
CTesmarDlg::PassEnd CTesmarDlg::WriteNow(const proto::Record& values) {
  const modlink::WriteResult result =
      m_link->Write(values, [this] { SetModuleStatus(linktext::kWriting); });
  if (Ends(result.error)) return EndOn(result.error);
  if (result.replied) DecodeSettingsReply(result.reported);
  const bool lineTried = result.error != modlink::Error::SendFailed &&
                         result.error != modlink::Error::BadRequest &&
                         result.error != modlink::Error::NotOpen;
  if (lineTried) {
    FollowLine();
    ui_.SetText(res::IDC_PORT_STATUS, result.lineSet ? linktext::kLineSet : linktext::kLineFailed);
  }
  // A verified answer leaves only the line to fail: the module took the values all the same.
  const bool verified =
      result.error == modlink::Error::None || result.error == modlink::Error::LineNotSet;
  SetModuleStatus(verified ? linktext::kWriteOk : linktext::kWriteFailed);
  return PassEnd::Next;
}

void CTesmarDlg::FollowLine() {
  const modlink::Line line = m_link->line();
  {
    std::lock_guard<std::mutex> lock(m_serialMutex);
    modlink::LineCodes(line, m_serial);
  }
  if (m_profile.search == 1) {
    ui_.SelectEntryByText(res::IDC_BAUD, std::to_string(line.baud));
    ui_.SelectEntryByText(res::IDC_PARITY, proto::ParityText(line.parity));
  }
}

void CTesmarDlg::DecodeIdentityReply(const proto::Identity& identity) {
  {
    std::lock_guard<std::mutex> lock(m_serialMutex);
    std::copy(identity.stored.begin(), identity.stored.end(), m_idReply);
  }
  SetModuleStatus(linktext::kFound);
  ui_.SetText(res::IDC_MODEL, GbkToUtf8(identity.model));
  ui_.SetText(res::IDC_VERSION, GbkToUtf8(identity.version));
  ui_.SetText(res::IDC_SERIALNO, GbkToUtf8(identity.serialNo));
}

void CTesmarDlg::DecodeSettingsReply(const proto::Record& settings) {
  const bool search = m_profile.search == 1;
  const proto::ModuleSettings s = proto::DescribeRecord(m_profile, settings);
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
