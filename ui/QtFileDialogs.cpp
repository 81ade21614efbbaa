// The Qt face's file dialog for a module's settings file.
#include <QFileDialog>
#include <QFileInfo>

#include "res/Texts.h"
#include "ui/QtUi.h"

namespace ui {

std::string QtUi::ChooseFile(FileDialog kind, const std::string& start) {
  // A chooser set on this object answers in place of any dialog, with the same kind and start.
  if (fileChooser_) return fileChooser_(kind, start);
  const bool open = kind == FileDialog::OpenSettings;
  QFileDialog dialog(window_, QString::fromUtf8(text::T(open ? text::Id::SettingsFileOpenTitle
                                                             : text::Id::SettingsFileSaveTitle)));
  dialog.setNameFilters({QString::fromUtf8(text::T(text::Id::SettingsFileFilter)),
                         QString::fromUtf8(text::T(text::Id::AllFilesFilter))});
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // A name typed without a suffix gets .ini appended.
  dialog.setDefaultSuffix(QStringLiteral("ini"));
  const QFileInfo where(QString::fromStdString(start));
  // A start that is a folder opens there; otherwise the dialog opens in its parent folder with its
  // name preselected, so /x/a.ini opens /x with a.ini chosen.
  if (where.isDir()) {
    dialog.setDirectory(where.absoluteFilePath());
  } else {
    dialog.setDirectory(where.absolutePath());
    dialog.selectFile(where.fileName());
  }
  // Cancelling, or accepting with no file selected, returns an empty path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace ui
