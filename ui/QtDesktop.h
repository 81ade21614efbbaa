#pragma once
// The desktop services of a Linux desktop: the user's default programs through xdg-open, whose
// answer counts, and the system's sound.
#include <QObject>
#include <QString>
#include <memory>

#include "app/Desktop.h"

namespace ui {

class QtDesktop : public Desktop {
 public:
  // opener: the program that opens a file or an address, found on PATH.
  explicit QtDesktop(QString opener = QStringLiteral("xdg-open"));
  // Answers no open that is still on its way; an opener that still runs is ended, while the
  // program that it started goes on.
  ~QtDesktop() override;
  QtDesktop(const QtDesktop&) = delete;
  QtDesktop& operator=(const QtDesktop&) = delete;

  void OpenDocument(const std::string& path, Done done) override;
  // Opens only http and https addresses with a host; others are refused without a try.
  void OpenUrl(const std::string& url, Done done) override;
  void Beep() override;
  std::string DocumentsFolder() const override;

 private:
  // Runs the opener on target; done learns when it has ended: success for status 0, else
  // kNoApplication with the last line it wrote on standard error (or its status), and the same
  // when it cannot be started at all.
  void Run(const QString& target, Done done);

  QString opener_;
  std::unique_ptr<QObject> processes_;  // the openers on their way, as its children
};

}  // namespace ui
