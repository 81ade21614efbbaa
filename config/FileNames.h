#pragma once
// The text files beside the executable, the key that the about box and Save share, and the
// manuals.
namespace cfg {

constexpr char kTypeListFile[] = "Type.ini";
constexpr char kSavedSettingsFile[] = "Tesmar.ini";
constexpr char kSupportFile[] = "Company.ini";
constexpr char kProfileExtension[] = ".ini";
constexpr char kCopyRightKey[] = "CopyRight";
// The manual, in Chinese and in English.
constexpr char kManualFile[] = "help.pdf";
constexpr char kEnglishManualFile[] = "help.en.pdf";

}  // namespace cfg
