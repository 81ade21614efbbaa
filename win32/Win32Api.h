#pragma once
// <windows.h> for the face. Three of its macros stand for names of the program's own: MessageBox
// (MessageBoxW here) would rename UiOps::MessageBox in this face's files but not in the logic's,
// and IDOK and IDCANCEL would turn res::IDOK and res::IDCANCEL into numbers. They go: the face
// calls the wide functions by their own names and numbers its buttons with res/Resource.h.
#include <windows.h>
#undef MessageBox
#undef IDOK
#undef IDCANCEL
