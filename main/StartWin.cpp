/*
 * Windows stubs: a display always counts as present, and no thread starts.
 */
#include "main/Start.h"

namespace start {

const char kNoDisplay[] =
    "Tesmar: 无法打开图形显示。\n"
    "Tesmar: cannot open the display.\n";

bool HasDisplay() { return true; }

FontWarmUp::FontWarmUp() {}

}  // namespace start
