#pragma once
// tesmar-benchlink --geometry: where the main window's controls lie, for the window benchmark's
// X client.

namespace benchlink {

// Builds the main window on the display the way the program starts it (its style, its font, the
// language given) and prints, in the window's pixels: "window 0,0,W,H", then "NAME X,Y,W,H" for
// label 模块状态 (module-status) and button 打开 (open), relative to the top-level window.
// Status 1 when the window could not be shown.
int PrintGeometry(int argc, char** argv, const char* language);

}  // namespace benchlink
