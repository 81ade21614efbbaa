#pragma once
// The text files beside the executable, and the key that the about box and Save share.
namespace cfg {

constexpr char kTypeListFile[] = "Type.ini";
constexpr char kSavedSettingsFile[] = "Tesmar.ini";
constexpr char kSupportFile[] = "Company.ini";
constexpr char kProfileExtension[] = ".ini";
constexpr char kCopyRightKey[] = "CopyRight";

}  // namespace cfg
