#pragma once
// The desktop services through Qt: the user's default programs and the system's sound.
#include "app/Desktop.h"

namespace ui {

class QtDesktop : public Desktop {
 public:
  bool OpenDocument(const std::string& path) override;
  // Opens only http and https addresses with a host; others are refused without a try.
  int OpenUrl(const std::string& url) override;
  void Beep() override;
};

}  // namespace ui
