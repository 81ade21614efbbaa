#pragma once
// Window layouts as data: every control with its number, kind, text, place and size in dialog
// units (a horizontal unit is a quarter of the dialog font's average character width, a vertical
// unit an eighth of its height). Texts are UTF-8.
#include <cstddef>
#include <vector>

namespace res {

enum class Kind {
  GroupBox,          // frame with a caption
  Label,             // left-aligned static text
  HyperLink,         // label that acts as a link
  Icon,              // the application icon
  DropDown,          // drop-down list, entries in the order added
  SortedDropDown,    // drop-down list that keeps its entries sorted
  Edit,              // single-line edit field
  ReadOnlyEdit,      // single-line read-only edit field
  ReadOnlyMultiEdit, // multi-line read-only edit field with a vertical scroll bar
  Button,
  DefaultButton,
  ProgressBar,       // thin bar without text, hidden until the program shows it
  CheckBox,          // a check box with its text at its right
  ChoiceList,        // list box of which any number of entries may be chosen, with a scroll bar
  Board,             // rows of large text under headings, each row coloured (UiOps::SetBoard)
};

struct ControlDef {
  int id;            // control number; -1 for fixed captions and frames
  Kind kind;
  const char* text;
  int x, y, width, height;
  bool tabStop;
};

// The controls of one group of a window and the button that Enter presses while one of them
// has the focus.
struct EnterGroup {
  int button;
  std::vector<int> members;
};

struct DialogDef {
  int id;
  const char* caption;
  int width, height;  // client area
  std::vector<ControlDef> controls;
  std::vector<int> tabOrder;  // control numbers of the tab stops, in order
  std::vector<EnterGroup> enterGroups;  // none: Enter is the dialog's own (OK)
};

// The button that Enter presses while the control focused has the focus: a focused button
// itself, else its group's button; 0 for a control of no group.
int EnterButton(const DialogDef& def, int focused);

const DialogDef& MainDialog();    // 102
const DialogDef& AboutDialog();   // 100
const DialogDef& SettingDialog(); // 130
const DialogDef& ProductionDialog(); // 140

}  // namespace res
