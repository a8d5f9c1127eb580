// The elevation prompt through the shell's "runas" verb, and the Administrators test of this
// process's token.
#include "platform/failure.h"
#include "platform/system_facilities.h"
#include "platform/windows/owned.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_process.h"
#include "platform/windows/windows_failure.h"

namespace orvel::windows {
namespace {

// The leading "::" selects the system's function; without it the wrapper would call itself. The
// wrapper also drops the returned pointer.
inline void FreeSid(PSID sid) { ::FreeSid(sid); }
using OwnedSid = Owned<PSID, FreeSid>;

class ShellElevation final : public Elevation {
 public:
  std::unique_ptr<Process> StartElevated(const std::string& executable,
                                         const std::string& parameters) override {
    // The request stores bare pointers into these two strings, so they must live until the shell
    // call returns.
    const std::wstring file = ToWidePath(executable);
    const std::wstring wide_parameters = ToWide(parameters);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // The first flag makes the shell return a process handle, the second makes it finish the start
    // before returning, and the third suppresses its error boxes, so a failure shows up just as an
    // error code.
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
    request.hwnd = nullptr;
    request.lpVerb = L"runas";
    request.lpFile = file.c_str();
    request.lpParameters = wide_parameters.c_str();
    request.lpDirectory = nullptr;
    request.nShow = SW_HIDE;
    if (!ShellExecuteExW(&request)) {
      const DWORD error = GetLastError();
      if (error == ERROR_CALL_NOT_IMPLEMENTED) ThrowError<NotSupportedFailure>(error);
      ThrowPlatformError(error);
    }
    // The shell can succeed without starting a new process, and then there is no handle to wait
    // on.
    if (request.hProcess == nullptr) return nullptr;
    return std::make_unique<Win32Process>(OwnHandle(request.hProcess), nullptr, nullptr);
  }

  bool IsAdministrator() override {
    HANDLE token = nullptr;
    // The membership check needs an impersonation token, while a process has a primary one, so the
    // token is opened and then duplicated. The identification level is enough, since the copy is
    // just queried.
    if (!OpenProcessToken(GetCurrentProcess(), MAXIMUM_ALLOWED, &token)) {
      ThrowError<SecurityFailure>(GetLastError());
    }
    const UniqueHandle process_token = OwnHandle(token);
    HANDLE copy = nullptr;
    if (!DuplicateTokenEx(process_token.get(), TOKEN_QUERY, nullptr, SecurityIdentification,
                          TokenImpersonation, &copy)) {
      ThrowError<SecurityFailure>(GetLastError());
    }
    const UniqueHandle impersonation_token = OwnHandle(copy);
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    // Two sub-authorities build S-1-5-32-544, the Administrators group; the six zeros fill unused
    // places.
    if (!AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &sid)) {
      ThrowError<SecurityFailure>(GetLastError());
    }
    const OwnedSid administrators(sid);
    BOOL member = FALSE;
    if (!CheckTokenMembership(impersonation_token.get(), administrators.get(), &member)) {
      ThrowError<SecurityFailure>(GetLastError());
    }
    // A group that is present for denial only does not count, so an administrator's process that
    // runs unelevated under User Account Control gets false.
    return member != FALSE;
  }
};

}  // namespace
}  // namespace orvel::windows

namespace orvel::backend {

std::unique_ptr<Elevation> CreateElevation() { return std::make_unique<windows::ShellElevation>(); }

}  // namespace orvel::backend
