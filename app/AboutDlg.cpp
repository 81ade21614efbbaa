#include "app/AboutDlg.h"

#include <utility>

#include "config/ExeDir.h"
#include "config/FileNames.h"
#include "config/Gbk.h"
#include "config/KeyValue.h"
#include "res/Resource.h"
#include "res/Texts.h"

CAboutDlg::CAboutDlg(UiOps& ui, std::string exeDir) : ui_(ui), exeDirGiven_(std::move(exeDir)) {}

#ifndef TESMAR_VERSION
// Used only when the build defines no version.
#define TESMAR_VERSION "unknown"
#endif

const char* ProgramVersion() { return TESMAR_VERSION; }

void CAboutDlg::InitDialog() {
  m_exeDir = ExeDirOr(exeDirGiven_);
  ui_.SetText(res::IDC_ABOUT_VERSION, text::F(text::Id::AboutVersion, {ProgramVersion()}));
  // A file that cannot be read leaves the field empty, without a message.
  cfg::ReadKeyValues(m_exeDir + cfg::kSupportFile, {cfg::kCopyRightKey},
                     [this](size_t, const std::string& value) {
                       // Each value handed over replaces the field's text, so the last one read is
                       // what stays.
                       ui_.SetText(res::IDC_COPYRIGHT, GbkToUtf8(value));
                     });
}
