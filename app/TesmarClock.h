#pragma once
// The texts of the window's clock labels.
#include <ctime>
#include <string>

#include "res/Texts.h"

namespace clocktext {

// The strftime formats of labels 1025 and 1007, in the language of the texts: "%H时%M分%S秒" and
// "%y年%m月%d日" in Chinese.
inline const char* TimeFormat() { return text::T(text::Id::TimeFormat); }
inline const char* DateFormat() { return text::T(text::Id::DateFormat); }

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
