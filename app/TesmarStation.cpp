// What the production window takes of the main window: the station's job from the module fields
// or from a settings file, checked by the same rules as 写入 and `tesmar-cli --from`, and the
// window's own port given up to the station while it runs.
#include <string>
#include <vector>

#include "app/LinkTexts.h"
#include "app/TesmarDlg.h"
#include "config/TextFile.h"
#include "link/ModuleLink.h"
#include "link/SettingsFile.h"
#include "res/Resource.h"
#include "res/Texts.h"

void CTesmarDlg::StationLine(station::Job& job) {
  FillLineCodes();
  // Codes outside the tables leave a line that no port can take; the station tells so on each
  // port.
  modlink::Line line;
  modlink::LineOfCodes(m_serial, line);
  job.line = line;
  job.searchFirst = modlink::FindingOf(m_profile) == modlink::Finding::Search;
}

bool CTesmarDlg::StationJobFromFields(station::Job& job, JobRefusal& refusal) {
  settings::Texts texts;
  for (const settings::Setting& s : settings::All()) texts[static_cast<size_t>(s.id)] = FieldText(s);
  proto::Record values{};
  std::vector<settings::Id> refused;
  if (!settings::RecordOf(m_profile, texts, values, &refused)) {
    refusal.why = refused.empty() ? text::Id::ProdCannotWrite : text::Id::ProdFieldsRefused;
    refusal.details = MarkRefusals(refused);
    return false;
  }
  job = station::Job{};
  job.profile = m_profile;
  StationLine(job);
  job.changes.values = values;
  job.changes.given = settings::AllSettings();
  return true;
}

bool CTesmarDlg::StationJobFromFile(const std::string& path, station::Job& job,
                                    JobRefusal& refusal) {
  settings::FileTexts found;
  int error = 0;
  if (!settings::ReadSettingsFile(path, found, error)) {
    refusal = {text::Id::ProdFileUnreadable, cfg::FailureDetail(path, error)};
    return false;
  }
  if (found.given.none()) {
    refusal = {text::Id::ProdFileHoldsNone, path};
    return false;
  }
  station::Job made;
  made.profile = m_profile;
  std::string why;
  for (const settings::Setting& s : settings::All()) {
    const size_t at = static_cast<size_t>(s.id);
    if (!found.given[at] || made.changes.Set(m_profile, s.id, found.texts[at])) continue;
    why += (why.empty() ? "" : "\n") + linktext::Refusal(s.id, m_profile) + ": " +
           text::Quoted(found.texts[at]);
  }
  if (!why.empty()) {
    refusal = {text::Id::ProdFileRefused, path + "\n" + why};
    return false;
  }
  if (proto::BuildWriteRequest(m_profile, proto::Record{}).empty()) {
    refusal = {text::Id::ProdCannotWrite, {}};
    return false;
  }
  StationLine(made);
  job = made;
  return true;
}

void CTesmarDlg::SetStationOwnsPorts(bool owns) {
  if (owns == m_stationOwnsPorts) return;
  if (owns && portOpen()) {
    ClosePort();
    JoinWorker();  // the port is given up before the station opens it
  }
  m_stationOwnsPorts = owns;
  EnableCommandButtons(true);  // stays disabled while the station owns the ports
  EnableLineControls(true);
}
