/*
 * Post queues work on the context object's event loop; OnUiThread compares the caller's thread
 * with the context's.
 */
#include "ui/QtDispatcher.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace ui {

void QtDispatcher::Post(std::function<void()> work) {
  QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

bool QtDispatcher::OnUiThread() const { return QThread::currentThread() == context_->thread(); }

}  // namespace ui
