#include "win32/Win32Desktop.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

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

// The last part of a path: the file's name.
std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The name of the program that a process runs, or "?".
std::wstring ProgramOf(HANDLE process) {
  wchar_t path[MAX_PATH] = L"";
  DWORD size = MAX_PATH;
  if (!QueryFullProcessImageNameW(process, 0, path, &size)) return L"?";
  return FileNameOf(std::wstring(path, size));
}

// Wine's own calls for running a Linux program and for a file's Linux path (ntdll and kernel32 of
// Wine; absent on Windows).
using UnixSpawn = LONG(__cdecl*)(char* const argv[], int wait);
using UnixFileName = char*(__cdecl*)(const wchar_t* dosName);

template <typename Fn>
Fn WineCall(const wchar_t* module, const char* name) {
  const HMODULE handle = GetModuleHandleW(module);
  return handle ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name))) : nullptr;
}

// What the shell's "open" of target would run: its program's file name, or empty.
std::wstring ShellOpenerOf(const std::wstring& target) {
  std::wstring key;
  const size_t colon = target.find(L"://");
  if (colon != std::wstring::npos) {
    key = target.substr(0, colon);  // a web address: its scheme
  } else {
    const size_t dot = target.find_last_of(L".\\/");
    if (dot == std::wstring::npos || target[dot] != L'.') return {};
    key = target.substr(dot);  // a document: its suffix
  }
  wchar_t program[MAX_PATH] = L"";
  DWORD size = MAX_PATH;
  if (AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, key.c_str(), L"open",
                        program, &size) != S_OK) {
    return {};
  }
  return FileNameOf(program);
}

// Under Wine the shell hands documents and web addresses to winebrowser, which starts the Linux
// desktop's xdg-open and ends at once, without waiting for it: its yes says nothing of whether
// anything opened. Where winebrowser is what the shell would run, the Linux desktop's xdg-open is
// run here instead and its status counts, as in the Linux window. Empty: not so (Windows, or
// another program for the target); else xdg-open's argument: the document's Linux path or the
// web address.
std::string LinuxOpenerArgument(const std::wstring& target, bool isDocument) {
  if (!WineCall<UnixSpawn>(L"ntdll.dll", "__wine_unix_spawnvp")) return {};
  if (_wcsicmp(ShellOpenerOf(target).c_str(), L"winebrowser.exe") != 0) return {};
  if (!isDocument) return FromControl(target);
  const auto unixName = WineCall<UnixFileName>(L"kernel32.dll", "wine_get_unix_file_name");
  if (!unixName) return {};
  char* name = unixName(target.c_str());
  if (!name) return {};
  std::string path(name);
  HeapFree(GetProcessHeap(), 0, name);
  return path;
}

// Runs the opener's words and argument; wait: until it ends. Its exit status, or a status of
// Wine's (above 255) when it could not be started.
LONG RunLinuxOpener(std::vector<std::string> words, const std::string& argument, bool wait) {
  const auto spawn = WineCall<UnixSpawn>(L"ntdll.dll", "__wine_unix_spawnvp");
  words.push_back(argument);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return spawn(argv.data(), wait ? 1 : 0);
}

}  // namespace

Win32Desktop::Win32Desktop(std::vector<std::string> linuxOpener)
    : watch_(std::make_shared<Watch>()), linuxOpener_(std::move(linuxOpener)) {}

Win32Desktop::~Win32Desktop() { SetDispatcher(nullptr); }

void Win32Desktop::SetDispatcher(UiDispatcher* dispatcher) {
  std::lock_guard<std::mutex> lock(watch_->mutex);
  watch_->dispatcher = dispatcher;
}

// The shell's "open": a refusal is the shell's error code at once; an opener that it started is
// watched for a while when there is a dispatcher to answer through.
void Win32Desktop::Open(const std::string& target, bool isDocument, Done done) {
  const std::wstring wide = Text(target);
  bool watched;
  {
    std::lock_guard<std::mutex> lock(watch_->mutex);
    watched = watch_->dispatcher != nullptr;
  }
  const std::string linuxArgument = LinuxOpenerArgument(wide, isDocument);
  if (!linuxArgument.empty()) {
    if (isDocument && GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
      done(SE_ERR_FNF, std::string());  // as the shell answers
      return;
    }
    OpenOnLinux(linuxArgument, watched, std::move(done));
    return;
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

// xdg-open's status, as the Linux window takes it: it may end only with the program that it
// started (a viewer run in its place), so it is awaited on a thread of its own.
void Win32Desktop::OpenOnLinux(const std::string& argument, bool watched, Done done) {
  if (!watched) {
    const LONG status = RunLinuxOpener(linuxOpener_, argument, false);
    done(status == 0 ? kOpened : kNoApplication, std::string());
    return;
  }
  std::thread([watch = watch_, opener = linuxOpener_, argument, done = std::move(done)] {
    const LONG status = RunLinuxOpener(opener, argument, true);
    int result = kOpened;
    std::string reason;
    if (status != 0) {
      result = kNoApplication;
      reason = status > 0 && status <= 255
                   ? text::F(text::Id::OpenerFailed, {opener.front(), std::to_string(status)})
                   : text::F(text::Id::OpenerNotStarted, {opener.front()});
    }
    std::lock_guard<std::mutex> lock(watch->mutex);
    if (watch->dispatcher)
      watch->dispatcher->Post([done, result, reason] { done(result, reason); });
  }).detach();
}

void Win32Desktop::OpenDocument(const std::string& path, Done done) {
  Open(path, true, std::move(done));
}

void Win32Desktop::OpenUrl(const std::string& url, Done done) {
  // A web address as the label's rules give it back unchanged: an http or https address with a
  // host, and nothing that the shell would take for a file or a program.
  std::string web;
  if (!hyperlink::ToWebAddress(url, web) || web != url) {
    done(kRefused, std::string());
    return;
  }
  Open(url, false, std::move(done));
}

void Win32Desktop::Beep() { MessageBeep(MB_ICONEXCLAMATION); }

std::string Win32Desktop::DocumentsFolder() const {
  wchar_t path[MAX_PATH] = L"";
  if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  return FromControl(path);
}

}  // namespace win32
