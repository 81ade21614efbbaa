#pragma once
// Runs work on the thread of a context object (the window, on the user-interface thread) through
// its event queue, so that work posted from one thread runs in the order posted. Work still
// queued when the context object is destroyed is dropped.
#include "app/UiDispatch.h"

class QObject;

namespace ui {

class QtDispatcher : public UiDispatcher {
 public:
  // The context must outlive every Post made to this dispatcher.
  explicit QtDispatcher(QObject* context) : context_(context) {}

  void Post(std::function<void()> work) override;
  bool OnUiThread() const override;

 private:
  QObject* context_;
};

}  // namespace ui
