#pragma once
// The texts of the window's clock labels.
#include <ctime>
#include <string>

namespace clocktext {

constexpr const char* kTimeFormat = "%H时%M分%S秒";  // label 1025
constexpr const char* kDateFormat = "%y年%m月%d日";  // label 1007

// Longest text a clock label takes, in bytes.
constexpr size_t kMaxBytes = 127;

// Formats a broken-down time with a strftime format; the empty text when the result is empty or
// longer than kMaxBytes.
std::string Format(const std::tm& when, const char* format);

// The calendar time as local time, thread-safe (localtime_r, or localtime_s on Windows); false
// when it has none.
bool LocalTime(std::time_t when, std::tm& local);

// Formats a calendar time as local time; the empty text when it has no local time.
std::string FormatLocal(std::time_t when, const char* format);

}  // namespace clocktext
