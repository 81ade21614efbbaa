/*
 * Carries out the program's user-interface calls on the Qt widgets of one built window. Each call
 * finds its widget by control number and picks its action by the widget's Qt class (qobject_cast),
 * so a number with no widget, or a widget of another class, does nothing or reads as empty. A few
 * pieces of state span calls. focusBack_ links the disabling of a focused control to its later
 * enabling. marks_ holds the look a refused field had until its next change restores it. timers_
 * keeps one QTimer per timer id, reused by each StartTimer and feeding tick_.
 */
#include "ui/QtUi.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "res/Texts.h"
#include "ui/Board.h"

namespace ui {
namespace {

// Takes the byte count from the string itself rather than looking for a terminator.
QString Q(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
// The reverse of Q: the text as UTF-8 bytes in a std::string.
std::string S(const QString& text) { return text.toUtf8().toStdString(); }

// None, and any value the switch does not list, falls through to NoIcon.
QMessageBox::Icon BoxIcon(UiOps::Icon icon) {
  switch (icon) {
    case UiOps::Icon::Error:
      return QMessageBox::Critical;
    case UiOps::Icon::Exclamation:
      return QMessageBox::Warning;
    case UiOps::Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// The background of a field whose value was refused.
const QColor kRefusedColor(255, 214, 214);
// Name of the dynamic widget property that MarkRefused sets to true and Unmark sets to false; it
// can be read with QWidget::property.
constexpr char kRefusedProperty[] = "refused";

// Whether w offers the invokable method of this signature.
bool Offers(const QWidget* w, const char* signature) {
  // normalizedSignature brings the signature to the form the meta-object stores, so spacing
  // differences still match; an index of -1 means the widget's class has no such invokable method.
  return w->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature)) >= 0;
}

}  // namespace

// Each control is held as a QPointer, so a widget deleted while this object lives reads as absent
// rather than dangling.
QtUi::QtUi(QWidget* window, const BuiltDialog& built) : window_(window), kinds_(built.kinds) {
  for (const auto& [id, widget] : built.controls) controls_[id] = widget;
}

// Only the connections are cut; fields still marked keep their refused palette and tip.
QtUi::~QtUi() {
  // The fields may outlive this object while the window is taken down.
  for (auto& entry : marks_) QObject::disconnect(entry.second.changed);
}

// An unknown id and a destroyed widget both give nullptr, which every caller's qobject_cast turns
// into nullptr as well.
QWidget* QtUi::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.data();
}

template <typename T>
T* QtUi::As(int id) const {
  return qobject_cast<T*>(Control(id));
}

// True only for a control the layout lists as SortedDropDown; AddEntry uses it to choose between
// appending and inserting in order.
bool QtUi::IsSorted(int id) const {
  auto it = kinds_.find(id);
  return it != kinds_.end() && it->second == res::Kind::SortedDropDown;
}

// The widget's class picks the setter; an unknown id, or a widget of none of these classes, is
// left unchanged.
void QtUi::SetText(int id, const std::string& text) {
  QWidget* w = Control(id);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(Q(text));
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(Q(text));
    edit->setCursorPosition(0);  // show the start of a long text, as a fresh field does
  } else if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) {
    multi->setPlainText(Q(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(Q(text));
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(Q(text));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // A drop-down list shows only its entries: the text selects the entry that spells it.
    const int index = combo->findText(Q(text), Qt::MatchFixedString);
    // MatchFixedString compares the whole text without regard to case; a text that matches no
    // entry leaves the selection as it was.
    if (index >= 0) combo->setCurrentIndex(index);
  }
}

// Reads back what SetText writes, class by class; a drop-down answers its current entry's text,
// which is empty while nothing is selected.
std::string QtUi::GetText(int id) {
  QWidget* w = Control(id);
  if (auto* label = qobject_cast<QLabel*>(w)) return S(label->text());
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return S(edit->text());
  if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) return S(multi->toPlainText());
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return S(button->text());
  if (auto* group = qobject_cast<QGroupBox*>(w)) return S(group->title());
  if (auto* combo = qobject_cast<QComboBox*>(w)) return S(combo->currentText());
  return {};
}

// If the control being disabled holds the focus, the window takes it and focusBack_ remembers the
// id. Enabling that same id later returns the focus only if nothing else has taken it meanwhile.
// Only one id is remembered: disabling a second focused control replaces the first.
void QtUi::Enable(int id, bool enabled) {
  QWidget* w = Control(id);
  if (w == nullptr) return;
  if (!enabled && window_->focusWidget() == w) {
    // Qt would pass the focus on to the next control in the tab order: the window keeps it.
    focusBack_ = id;
    window_->setFocus(Qt::OtherFocusReason);
  }
  w->setEnabled(enabled);
  if (enabled && focusBack_ == id) {
    // Cleared before refocusing, so a second enable of the same control does not pull the focus
    // back again.
    focusBack_ = 0;
    QWidget* now = window_->focusWidget();
    if (now == nullptr || now == window_) w->setFocus(Qt::OtherFocusReason);
  }
}

void QtUi::ResetList(int id) {
  if (auto* list = As<QListWidget>(id)) {
    // Blocked so that clearing sends no signal, as with all of the program's changes to a choice
    // list.
    const QSignalBlocker quiet(list);
    list->clear();
  }
  if (auto* combo = As<QComboBox>(id)) {
    combo->clear();
    // AddEntry only ever raises this width, so resetting it lets a new, shorter set of entries
    // narrow the opened list again.
    combo->view()->setMinimumWidth(0);
  }
}

void QtUi::SetTitle(const std::string& text) { window_->setWindowTitle(Q(text)); }

void QtUi::AddEntry(int id, const std::string& text) {
  if (auto* list = As<QListWidget>(id)) {
    const QSignalBlocker quiet(list);
    // The list takes ownership of the item. Entries are checkable but not selectable, and their
    // check state is what IsEntryChosen reads.
    auto* entry = new QListWidgetItem(Q(text));
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
    list->addItem(entry);
    return;
  }
  auto* combo = As<QComboBox>(id);
  if (!combo) return;
  const QString entry = Q(text);
  // Unsorted lists append the entry at the end.
  int at = combo->count();
  if (IsSorted(id)) {
    // After every entry that sorts before it or equal to it, letters compared without case.
    at = 0;
    // Equal texts go after the ones already there. Example: with "COM1", "COM3", "COM5" and a new
    // "com3", at passes COM1 (less) and COM3 (equal) and stops at COM5, so the entry is inserted
    // at index 2.
    while (at < combo->count() && combo->itemText(at).compare(entry, Qt::CaseInsensitive) <= 0)
      ++at;
  }
  // Read before insertItem, because inserting into an empty list selects the new entry.
  const int selected = combo->currentIndex();
  combo->insertItem(at, entry);
  // The opened list is as wide as its longest entry (a port with its device), even where the
  // closed list shows only its beginning.
  QAbstractItemView* view = combo->view();
  // Text width plus four average characters of margin: a 200-pixel text at 7 pixels per character
  // needs 228. The width only grows here, until ResetList sets it back to 0.
  const int wide = view->fontMetrics().horizontalAdvance(entry) + 4 * view->fontMetrics().averageCharWidth();
  if (wide > view->minimumWidth()) view->setMinimumWidth(wide);
  // QComboBox selects the first entry added to an empty list; a list here keeps no selection
  // until one is made.
  if (selected < 0) combo->setCurrentIndex(-1);
}

// Choice lists are tried first, then drop-downs; any other control counts 0 entries.
int QtUi::EntryCount(int id) {
  if (auto* list = As<QListWidget>(id)) return list->count();
  auto* combo = As<QComboBox>(id);
  return combo ? combo->count() : 0;
}

// An index out of range on either kind of list answers an empty string.
std::string QtUi::EntryText(int id, int index) {
  if (auto* list = As<QListWidget>(id)) {
    const QListWidgetItem* entry = list->item(index);
    return entry ? S(entry->text()) : std::string();
  }
  auto* combo = As<QComboBox>(id);
  if (!combo || index < 0 || index >= combo->count()) return {};
  return S(combo->itemText(index));
}

int QtUi::SelectedIndex(int id) {
  // For a choice list this is the current row, not its checked entries.
  if (auto* list = As<QListWidget>(id)) return list->currentRow();
  auto* combo = As<QComboBox>(id);
  return combo ? combo->currentIndex() : -1;
}

void QtUi::SelectIndex(int id, int index) {
  if (auto* list = As<QListWidget>(id)) {
    const QSignalBlocker quiet(list);
    // An index outside 0..count-1 (say -1 or count) clears the current entry rather than being
    // ignored.
    list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
    return;
  }
  auto* combo = As<QComboBox>(id);
  if (!combo) return;
  // Signals are not blocked here, so currentIndexChanged fires and lifts any refused mark on this
  // drop-down.
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void QtUi::SetLinkAddress(int id, const std::string& address) {
  QWidget* w = Control(id);
  if (!w) return;
  // invokeMethod is only called once Offers has found the method; DirectConnection runs it before
  // this call returns.
  if (Offers(w, "SetLinkAddress(QString)")) {
    QMetaObject::invokeMethod(w, "SetLinkAddress", Qt::DirectConnection,
                              Q_ARG(QString, Q(address)));
    return;
  }
  // Any other widget keeps the address only as its tool tip, replacing the tip it had.
  w->setToolTip(Q(address));
}

void QtUi::SetUnderlined(int id, bool underlined) {
  QWidget* w = Control(id);
  if (!w) return;
  if (Offers(w, "SetUnderlined(bool)")) {
    QMetaObject::invokeMethod(w, "SetUnderlined", Qt::DirectConnection, Q_ARG(bool, underlined));
    return;
  }
  // A copy of the widget's own font with only the underline changed, so its face and size are
  // kept.
  QFont font = w->font();
  font.setUnderline(underlined);
  w->setFont(font);
}

void QtUi::SetToolTip(int id, const std::string& text) {
  if (QWidget* w = Control(id)) w->setToolTip(Q(text));
}

void QtUi::SetEntryToolTip(int id, int index, const std::string& text) {
  if (auto* list = As<QListWidget>(id)) {
    // item() answers nullptr for an index out of range, which skips the call.
    if (QListWidgetItem* entry = list->item(index)) {
      const QSignalBlocker quiet(list);
      entry->setToolTip(Q(text));
    }
    return;
  }
  auto* combo = As<QComboBox>(id);
  if (combo != nullptr && index >= 0 && index < combo->count()) {
    // An index out of range is ignored.
    combo->setItemData(index, Q(text), Qt::ToolTipRole);
  }
}

// The look before marking is saved only on the first mark. Marking a marked field again with a new
// reason keeps the original palette and tip for Unmark and adds no second connection.
void QtUi::MarkRefused(int id, const std::string& why) {
  QWidget* w = Control(id);
  if (!w) return;
  auto it = marks_.find(id);
  if (it == marks_.end()) {
    Mark mark{w->palette(), w->toolTip(), {}};
    // The widget itself is the connection's context, so Qt drops the connection if the widget is
    // destroyed first.
    const auto unmark = [this, id] { Unmark(id); };
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      mark.changed = QObject::connect(edit, &QLineEdit::textChanged, w, unmark);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      mark.changed = QObject::connect(combo, &QComboBox::currentIndexChanged, w, unmark);
    } else {
      return;  // only fields that can change their text can lose the mark again
    }
    it = marks_.emplace(id, mark).first;
  }
  // Built from the saved palette, so repeated marks do not stack; tinting both Base and Button is
  // meant to cover edit fields and drop-down lists.
  QPalette palette = it->second.palette;
  palette.setColor(QPalette::Base, kRefusedColor);
  palette.setColor(QPalette::Button, kRefusedColor);
  w->setPalette(palette);
  w->setToolTip(Q(why));
  w->setProperty(kRefusedProperty, true);
}

// Runs on the field's first change after marking. The mark is copied before its entry is erased,
// because its palette and tip are restored afterwards; a second call then finds nothing.
void QtUi::Unmark(int id) {
  auto it = marks_.find(id);
  if (it == marks_.end()) return;
  const Mark mark = it->second;
  marks_.erase(it);
  QObject::disconnect(mark.changed);
  // If the widget is gone, only the bookkeeping is undone.
  if (QWidget* w = Control(id)) {
    w->setPalette(mark.palette);
    w->setToolTip(mark.toolTip);
    w->setProperty(kRefusedProperty, false);
  }
}

void QtUi::SetVisible(int id, bool visible) {
  if (QWidget* w = Control(id)) w->setVisible(visible);
}

void QtUi::SetProgress(int id, int value, int maximum) {
  if (auto* bar = As<QProgressBar>(id)) {
    // The range starts at 0; with a maximum of 0, Qt's bar shows a busy indicator instead of a
    // fraction.
    bar->setRange(0, maximum);
    bar->setValue(value);
  }
}

void QtUi::SetChecked(int id, bool checked) {
  // Only QCheckBox widgets take this; any other control ignores it.
  if (auto* box = As<QCheckBox>(id)) box->setChecked(checked);
}

bool QtUi::IsChecked(int id) {
  auto* box = As<QCheckBox>(id);
  return box != nullptr && box->isChecked();
}

// False for an index out of range, for a drop-down and for any widget that is not a choice list.
bool QtUi::IsEntryChosen(int id, int index) {
  auto* list = As<QListWidget>(id);
  const QListWidgetItem* entry = list ? list->item(index) : nullptr;
  return entry != nullptr && entry->checkState() == Qt::Checked;
}

void QtUi::ChooseEntry(int id, int index, bool chosen) {
  auto* list = As<QListWidget>(id);
  QListWidgetItem* entry = list ? list->item(index) : nullptr;
  if (entry == nullptr) return;
  // Blocked, so this change sends no itemChanged.
  const QSignalBlocker quiet(list);
  entry->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
}

void QtUi::SetBoard(int id, const std::vector<std::string>& headings,
                    const std::vector<BoardRow>& rows) {
  // Only a Board widget takes the headings and rows.
  if (auto* board = As<Board>(id)) board->SetRows(headings, rows);
}

void QtUi::ScrollToEnd(int id) {
  // Moves the caret to the end, then sets the scroll bar to its maximum so that the view rests at
  // the very bottom.
  if (auto* multi = As<QPlainTextEdit>(id)) {
    multi->moveCursor(QTextCursor::End);
    multi->ensureCursorVisible();
    multi->verticalScrollBar()->setValue(multi->verticalScrollBar()->maximum());
  }
}

void QtUi::PlaySound(Sound sound) {
  // A player set with SetSoundPlayer takes every sound; without one, every Sound value gives the
  // same beep.
  if (soundPlayer_) {
    soundPlayer_(sound);
    return;
  }
  QApplication::beep();
}

int QtUi::StartTimer(int timerId, int periodMs) {
  // Id 0 starts no timer and answers 0.
  if (timerId == 0) return 0;
  // operator[] adds a null entry for a new id, which the check below fills. Each id keeps one
  // timer, parented to the window, which deletes it.
  QTimer*& timer = timers_[timerId];
  if (!timer) {
    timer = new QTimer(window_);
    timer->setTimerType(Qt::PreciseTimer);  // a clock that ticks each second skips none
    // tick_ is looked up at each timeout, so a handler set later still receives the ticks of
    // timers started earlier; with no handler, ticks are dropped.
    QObject::connect(timer, &QTimer::timeout, window_, [this, timerId] {
      if (tick_) tick_(timerId);
    });
  }
  // A negative period counts as 0, and Qt then fires the timer as soon as pending events have been
  // processed.
  timer->start(periodMs < 0 ? 0 : periodMs);  // starting again replaces the period
  return timerId;
}

void QtUi::MessageBox(const std::string& text, const std::string& caption, Icon icon) {
  MessageBoxWithDetails(text, caption, icon, std::string());
}

void QtUi::MessageBoxWithDetails(const std::string& text, const std::string& caption, Icon icon,
                                 const std::string& details) {
  const QString title = caption.empty() ? QCoreApplication::applicationName() : Q(caption);
  // Modal over the window; exec at the end blocks until the user closes the box.
  QMessageBox box(BoxIcon(icon), title, Q(text), QMessageBox::Ok, window_);
  // Plain text, so characters that look like markup show as typed.
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setText(Q(text::T(text::Id::ButtonOk)));  // as the dialogs' own
  // An empty details string adds no button for details.
  if (!details.empty()) box.setDetailedText(Q(details));
  box.exec();
}

}  // namespace ui
