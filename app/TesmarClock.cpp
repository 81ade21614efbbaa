// The main dialog's clock and help command.
#include "app/TesmarClock.h"

#include "app/TesmarDlg.h"
#include "res/Resource.h"

namespace clocktext {

std::string Format(const std::tm& when, const char* format) {
  // Empty when the text does not fit (or is empty); the label is then emptied.
  const std::string text = FormatUtf8(when, format, kMaxBytes);
  return text.size() <= kMaxBytes ? text : std::string();
}

std::string FormatLocal(std::time_t when, const char* format) {
  std::tm local{};
  if (!LocalTime(when, local)) return std::string();
  return Format(local, format);
}

}  // namespace clocktext

void CTesmarDlg::OnClockTick(int timerId) {
  if (timerId != res::kClockTimerId) return;
  m_now = std::time(nullptr);
  ui_.SetText(res::IDC_TIME, clocktext::FormatLocal(m_now, clocktext::kTimeFormat));
  ui_.SetText(res::IDC_DATE, clocktext::FormatLocal(m_now, clocktext::kDateFormat));
}

void CTesmarDlg::OnHelpDocument() {
  // Nothing is reported when the manual is missing or no program opens it.
  if (svc_.desktop != nullptr) svc_.desktop->OpenDocument(m_manualDir + "help.pdf");
}
