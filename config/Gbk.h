#pragma once
#include <string>

// Conversions between the files' code page 936 bytes and the UTF-8 of the user interface. GB18030
// is used on both sides: it holds every GBK character, so nothing valid is lost on a round trip.
// A byte sequence that cannot be converted becomes "?".
std::string GbkToUtf8(const std::string& gbk);
std::string Utf8ToGbk(const std::string& utf8);
