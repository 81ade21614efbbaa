/*
 * Hands out the XPM icon arrays, kept private in an unnamed namespace.
 */
#include "res/Icon.h"

namespace res {
namespace {
#include "res/MainIcon16.xpm"
#include "res/MainIcon32.xpm"
}  // namespace

const char* const* MainIcon32() { return kMainIcon32; }
const char* const* MainIcon16() { return kMainIcon16; }

}  // namespace res
