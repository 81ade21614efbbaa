/*
 * Reports on Windows, without running body, why the test must be skipped.
 */
#include "tests/support/OrdinaryUser.h"

namespace testplatform {

std::string RunAsOrdinaryUser(const std::function<void()>&, const std::string&) {
  return "Windows has no file modes: no right can be taken away from the test here";
}

}  // namespace testplatform
