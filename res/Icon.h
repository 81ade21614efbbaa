#pragma once
// Icon resource 128, the application icon: a 32 x 32 and a 16 x 16 image of 16 colours or
// fewer, as XPM text that a toolkit turns into pixmaps.

namespace res {

const char* const* MainIcon32();
const char* const* MainIcon16();

}  // namespace res
