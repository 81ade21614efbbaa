// The Windows port list against a registry key that the test writes.
#include "link/PortListWin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/Utf16.h"

namespace {

class PortListWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = L"Software\\TesmarTest-" + std::to_wstring(GetCurrentProcessId());
    key_.root = HKEY_CURRENT_USER;
    key_.path = base_ + L"\\SERIALCOMM";
    key_.dosDevices = false;  // the key alone
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str()); }

  // Writes the key's values in order: value name and its string, or a number.
  void Write(const std::vector<std::pair<std::wstring, std::wstring>>& values) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key_.root, key_.path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                              nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, data] : values) {
      const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
      RegSetValueExW(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     bytes);
    }
    const DWORD number = 3;
    RegSetValueExW(h, L"\\Device\\Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof number);
    RegCloseKey(h);
  }

  std::vector<std::string> List(PortListWin& list) {
    PortNames names;
    int count = -1;
    EXPECT_EQ(list.EnumSerialPorts(names, count), 1);
    return std::vector<std::string>(names.begin(), names.begin() + count);
  }

  std::wstring base_;
  PortRegistryKey key_;
};

TEST_F(PortListWinTest, NamesInTheSystemsOrderWithTheirDevices) {
  // Windows gives the values in the order written, Wine in the order of their names: both here.
  Write({{L"\\Device\\A", L"COM10"},
         {L"\\Device\\B", L"COM3"},
         {L"\\Device\\C", L"COM1234567890123456789012"},  // 25 characters
         {L"\\Device\\D", L""},
         {L"\\Device\\E", L"LPT1"}});
  PortListWin list(key_);
  // Unsorted; no number, no empty or too long name; a name that is no COMn stays listed.
  EXPECT_EQ(List(list), (std::vector<std::string>{"COM10", "COM3", "LPT1"}));

  PortInfo info;
  ASSERT_TRUE(list.FindPort(10, info));
  EXPECT_EQ(info.path, "\\\\.\\COM10");
  EXPECT_EQ(info.description, "\\Device\\A");  // no device manager entry for it
  EXPECT_EQ(list.Describe("COM3"), "\\Device\\B");
  EXPECT_FALSE(list.FindPort(1, info));  // LPT1 is no COM1
  EXPECT_EQ(list.Describe("LPT1"), "");
}

TEST_F(PortListWinTest, MissingKeyFailsAndKeepsTheCountEmptyKeyListsNothing) {
  PortListWin list(key_);
  PortNames names;
  int count = 7;
  EXPECT_EQ(list.EnumSerialPorts(names, count), 0);
  EXPECT_EQ(count, 7);

  Write({});
  EXPECT_TRUE(List(list).empty());
}

// With the system's device names: after the key's ports come the COM ports that only the DOS
// device names hold, each once; a COMn that no list names is still offered to be opened by name.
TEST_F(PortListWinTest, SystemNamesJoinTheKeysPortsAndAnyComnIsTried) {
  key_.dosDevices = true;
  Write({{L"\\Device\\B", L"COM3"}});
  PortListWin list(key_);
  const std::vector<std::string> names = List(list);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "COM3");
  for (size_t i = 1; i < names.size(); ++i) {
    wchar_t target[512];
    EXPECT_NE(QueryDosDeviceW(cfg::Widen(names[i]).c_str(), target, 512), 0u) << names[i];
    EXPECT_EQ(std::count(names.begin(), names.end(), names[i]), 1) << names[i];
  }
  PortInfo info;
  ASSERT_TRUE(list.FindPort(42, info));  // not listed: its name is tried
  EXPECT_EQ(info.path, "\\\\.\\COM42");
  EXPECT_FALSE(list.FindPort(0, info));
  key_.dosDevices = false;
  EXPECT_FALSE(PortListWin(key_).FindPort(42, info));
}

TEST_F(PortListWinTest, AtMost255Names) {
  std::vector<std::pair<std::wstring, std::wstring>> many;
  for (int i = 1; i <= 260; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"\\Device\\S%03d", i);  // names in the order written
    many.push_back({name, L"COM" + std::to_wstring(i)});
  }
  Write(many);
  PortListWin list(key_);
  const std::vector<std::string> names = List(list);
  ASSERT_EQ(names.size(), static_cast<size_t>(kMaxPorts));
  EXPECT_EQ(names.front(), "COM1");
  EXPECT_EQ(names.back(), "COM255");
  // The ports beyond are told, so that they are not dropped without a word.
  std::vector<std::string> leftOut;
  for (const PortInfo& info : list.LeftOut()) leftOut.push_back(info.path);
  EXPECT_EQ(leftOut, (std::vector<std::string>{"\\\\.\\COM256", "\\\\.\\COM257",
                                               "\\\\.\\COM258", "\\\\.\\COM259",
                                               "\\\\.\\COM260"}));
}

}  // namespace
