// The Windows port watch on a registry key that the test writes: the key coming, a port's value
// coming and going, each seen through the watch's event; the watch above a key not there yet.
#include "link/PortWatchWin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PortWatchWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = L"Software\\TesmarWatch-" + std::to_wstring(GetCurrentProcessId());
    path_ = base_ + L"\\SERIALCOMM";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, base_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &h, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(h);
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str()); }

  void SetPort(const wchar_t* device, const wchar_t* port) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(h, device, 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                   static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
  }
  void RemovePort(const wchar_t* device) {
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_WRITE, &h), ERROR_SUCCESS);
    RegDeleteValueW(h, device);
    RegCloseKey(h);
  }
  // A change comes through the event, and is taken (only a fault reaches the minute).
  static bool Changed(PortWatch& watch) {
    return watch.Wait(60000) && !watch.TakeChanges().empty();
  }

  std::wstring base_, path_;
};

TEST_F(PortWatchWinTest, SeesTheKeyComeAndItsPortsComeAndGo) {
  PortWatchWin above(HKEY_CURRENT_USER, path_);  // no key yet: the one above, with all below it
  ASSERT_TRUE(above.ok()) << above.why();
  EXPECT_FALSE(above.Wait(0));
  SetPort(L"\\Device\\Serial0", L"COM3");
  EXPECT_TRUE(Changed(above));

  PortWatchWin watch(HKEY_CURRENT_USER, path_);
  ASSERT_TRUE(watch.ok()) << watch.why();
  EXPECT_TRUE(watch.TakeChanges().empty());
  SetPort(L"\\Device\\VCP0", L"COM7");
  EXPECT_TRUE(Changed(watch));
  EXPECT_TRUE(watch.TakeChanges().empty());  // asked again, nothing since
  RemovePort(L"\\Device\\VCP0");
  EXPECT_TRUE(Changed(watch));

  // A wake-up ends a wait of another thread.
  HANDLE thread = CreateThread(
      nullptr, 0, [](void* w) -> DWORD { static_cast<PortWatch*>(w)->Wake(); return 0; }, &watch, 0,
      nullptr);
  EXPECT_TRUE(watch.Wait(-1));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

}  // namespace
