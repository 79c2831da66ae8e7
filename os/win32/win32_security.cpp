// Win32 implementation of the platform layer's security descriptors and alternate data
// streams: the NT family keeps both; the privileges let a restore set owners and audit
// entries that a plain user could not.
#include <windows.h>

#include "os/os.h"
#include "os/win32/win32_long_names.h"

namespace {

const char SECURITY_PRIVILEGE[] = "SeSecurityPrivilege";
const char RESTORE_PRIVILEGE[] = "SeRestorePrivilege";

// AdjustTokenPrivileges succeeds also when the token does not hold the privilege; only a
// last error of 0 says it was really enabled.
bool enablePrivilege(HANDLE token, const char* privilege) {
  TOKEN_PRIVILEGES request;
  request.PrivilegeCount = 1;
  request.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueA(nullptr, privilege, &request.Privileges[0].Luid)) return false;
  if (!AdjustTokenPrivileges(token, FALSE, &request, 0, nullptr, nullptr)) return false;
  return GetLastError() == ERROR_SUCCESS;
}

}  // namespace

bool osHasFileSecurity() { return osUseWideCalls(); }

bool osEnableBackupPrivileges() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
  const bool securityHeld = enablePrivilege(token, SECURITY_PRIVILEGE);
  enablePrivilege(token, RESTORE_PRIVILEGE);
  CloseHandle(token);
  return securityHeld;
}

bool osSetFileSecurity(const char* name, const WideChar* wideName, uint32_t information, const void* descriptor) {
  const PSECURITY_DESCRIPTOR security = const_cast<void*>(descriptor);
  if (const wchar_t* const wide = wideCallName(name, wideName, 0)) {
    return SetFileSecurityW(wide, information, security) != 0;
  }
  return SetFileSecurityA(name, information, security) != 0;
}
