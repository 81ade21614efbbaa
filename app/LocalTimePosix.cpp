/*
 * Local calendar parts of a time, through the reentrant localtime_r.
 */
#include "app/TesmarClock.h"

namespace clocktext {

bool LocalTime(std::time_t when, std::tm& local) { return localtime_r(&when, &local) != nullptr; }

}  // namespace clocktext
