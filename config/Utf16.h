#pragma once
// UTF-8, the program's text and paths, to and from the UTF-16 of Windows' wide functions.
// Windows only.
#include <string>
#include <vector>

namespace cfg {

// Each byte that does not start a well-formed UTF-8 sequence (a stray or cut-off byte, an
// overlong form, a surrogate, a value above U+10FFFF) becomes one replacement character.
std::wstring Widen(const std::string& utf8, wchar_t replacement = 0xFFFD);
// A lone surrogate becomes U+FFFD.
std::string Narrow(const std::wstring& utf16);

// This process's command line without the program's name, in UTF-8 (the wide command line, so
// that any argument survives whatever the ANSI code page is).
std::vector<std::string> CommandLineArguments();

}  // namespace cfg
