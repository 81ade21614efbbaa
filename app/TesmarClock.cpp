// The main dialog's clock and help command.
#include "app/TesmarClock.h"

#include <algorithm>
#include <memory>

#include "app/TesmarDlg.h"
#include "config/FileNames.h"
#include "config/RunPlaces.h"
#include "res/Resource.h"

namespace clocktext {

std::string Format(const std::tm& when, const char* format) {
  // Each conversion goes through strftime() alone and the text between them is copied as it
  // stands: the Windows C library's strftime() stops at the first byte of a UTF-8 character
  // such as "时", and its wide wcsftime() at the first such character.
  std::string text;
  const std::string f = format;
  size_t i = 0;
  while (i < f.size()) {
    const size_t percent = f.find('%', i);
    text += f.substr(i, percent - i);
    if (percent == std::string::npos) break;
    size_t end = percent + 1;
    if (end < f.size() && (f[end] == 'E' || f[end] == 'O')) ++end;  // a modifier
    end = std::min(end + 1, f.size());
    char piece[kMaxBytes + 1];
    const std::string conversion = f.substr(percent, end - percent);
    text.append(piece, std::strftime(piece, sizeof piece, conversion.c_str(), &when));
    i = end;
  }
  // Empty when the text does not fit (or is empty); the label is then emptied.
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
  ui_.SetText(res::IDC_TIME, clocktext::FormatLocal(m_now, clocktext::TimeFormat()));
  ui_.SetText(res::IDC_DATE, clocktext::FormatLocal(m_now, clocktext::DateFormat()));
}

// The manual of the window's language (help.pdf in Chinese, help.en.pdf in English; the Chinese
// one where the English one is missing). When no program opens it, a box says where it lies, and
// what the opener said.
void CTesmarDlg::OnHelpDocument() {
  if (svc_.desktop == nullptr) return;
  std::string manual = m_manualDir + cfg::kManualFile;
  const std::string english = m_manualDir + cfg::kEnglishManualFile;
  if (text::Current() == text::Lang::En && IsRegularFile(english)) manual = english;
  const std::weak_ptr<int> alive = m_alive;
  svc_.desktop->OpenDocument(manual, [this, alive, manual](int result, const std::string& reason) {
    if (alive.expired() || Desktop::Succeeded(result)) return;
    std::string message = text::F(text::Id::ManualNotOpened, {manual});
    if (!reason.empty()) message += "\n\n" + reason;
    ui_.MessageBox(message, std::string(), UiOps::Icon::Exclamation);
  });
}
