// Recording double of the platform's security descriptors and alternate data streams.
#include "tests/stubs/security_double.h"

#include "os/os.h"

static SecurityDouble security;

SecurityDouble& securityDouble() { return security; }

// privilegeRequests survives the reset because the privilege step is counted over the whole
// process.
void resetSecurityDouble() {
  const int requests = security.privilegeRequests;
  security = SecurityDouble();
  security.privilegeRequests = requests;
}

bool osHasFileSecurity() { return security.available; }

bool osEnableBackupPrivileges() {
  ++security.privilegeRequests;
  return security.securityPrivilegeGranted;
}

// Every call is recorded, whether it succeeds or not, and the result comes only from setSucceeds.
// A null name is recorded as "".
bool osSetFileSecurity(const char* name, const WideChar* wideName, uint32_t information, const void* descriptor) {
  SecurityCall call;
  call.name = name != nullptr ? name : "";
  // Each WideChar is copied to a char16_t until the terminator. A null wideName leaves the field
  // empty.
  for (const WideChar* p = wideName; p != nullptr && *p != 0; ++p) call.wideName += char16_t(*p);
  call.information = information;
  const uint8_t* const bytes = static_cast<const uint8_t*>(descriptor);
  // Exactly descriptorSize bytes are copied from the descriptor. With the default 0, the recorded
  // descriptor stays empty.
  if (bytes != nullptr) call.descriptor.assign(bytes, bytes + security.descriptorSize);
  security.calls.push_back(call);
  return security.setSucceeds;
}
