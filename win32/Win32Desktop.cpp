#include "win32/Win32Desktop.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>
#include <mutex>
#include <thread>

#include "app/HyperLinkRules.h"
#include "app/UiDispatch.h"
#include "res/Texts.h"
#include "win32/Texts.h"

namespace win32 {

// Shared with the threads that watch openers, which may outlive the window.
struct Win32Desktop::Watch {
  std::mutex mutex;
  UiDispatcher* dispatcher = nullptr;
};

namespace {

// The name of the program that a process runs, or "?".
std::wstring ProgramOf(HANDLE process) {
  wchar_t path[MAX_PATH] = L"";
  DWORD size = MAX_PATH;
  if (!QueryFullProcessImageNameW(process, 0, path, &size)) return L"?";
  const std::wstring whole(path, size);
  const size_t slash = whole.find_last_of(L"\\/");
  return slash == std::wstring::npos ? whole : whole.substr(slash + 1);
}

}  // namespace

Win32Desktop::Win32Desktop() : watch_(std::make_shared<Watch>()) {}

Win32Desktop::~Win32Desktop() { SetDispatcher(nullptr); }

void Win32Desktop::SetDispatcher(UiDispatcher* dispatcher) {
  std::lock_guard<std::mutex> lock(watch_->mutex);
  watch_->dispatcher = dispatcher;
}

// The shell's "open": a refusal is the shell's error code at once; an opener that it started is
// watched for a while when there is a dispatcher to answer through.
void Win32Desktop::Open(const std::string& target, Done done) {
  const std::wstring wide = Text(target);
  bool watched;
  {
    std::lock_guard<std::mutex> lock(watch_->mutex);
    watched = watch_->dispatcher != nullptr;
  }
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI | (watched ? SEE_MASK_NOCLOSEPROCESS : 0);
  info.lpVerb = L"open";
  info.lpFile = wide.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    const int code = static_cast<int>(reinterpret_cast<intptr_t>(info.hInstApp));
    done(code > 0 && code <= 32 ? code : kNoApplication, std::string());
    return;
  }
  if (!info.hProcess) {  // handed to a program that runs already, or none to watch
    done(kOpened, std::string());
    return;
  }
  const HANDLE process = info.hProcess;
  std::thread([watch = watch_, process, done = std::move(done)] {
    DWORD status = 0;
    int result = kOpened;
    std::string reason;
    if (WaitForSingleObject(process, kOpenerWatchMs) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process, &status) && status != 0) {
      result = kNoApplication;
      reason = text::F(text::Id::OpenerFailed,
                       {FromControl(ProgramOf(process)), std::to_string(status)});
    }
    CloseHandle(process);
    std::lock_guard<std::mutex> lock(watch->mutex);
    if (watch->dispatcher)
      watch->dispatcher->Post([done, result, reason] { done(result, reason); });
  }).detach();
}

void Win32Desktop::OpenDocument(const std::string& path, Done done) { Open(path, std::move(done)); }

void Win32Desktop::OpenUrl(const std::string& url, Done done) {
  // A web address as the label's rules give it back unchanged: an http or https address with a
  // host, and nothing that the shell would take for a file or a program.
  std::string web;
  if (!hyperlink::ToWebAddress(url, web) || web != url) {
    done(kRefused, std::string());
    return;
  }
  Open(url, std::move(done));
}

void Win32Desktop::Beep() { MessageBeep(MB_ICONEXCLAMATION); }

std::string Win32Desktop::DocumentsFolder() const {
  wchar_t path[MAX_PATH] = L"";
  if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  return FromControl(path);
}

}  // namespace win32
