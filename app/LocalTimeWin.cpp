/*
 * Local calendar parts of a time, through localtime_s, which returns zero on success.
 */
#include "app/TesmarClock.h"

namespace clocktext {

bool LocalTime(std::time_t when, std::tm& local) { return localtime_s(&local, &when) == 0; }

}  // namespace clocktext
