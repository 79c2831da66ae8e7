// The tests' double of the platform's security descriptors and alternate data streams: it
// says whether the system keeps them (off unless a test turns it on; streams are then
// written as files named "target:stream", which is what such a name gives on POSIX),
// answers the privilege step as told, and records every descriptor set.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct SecurityCall {
  std::string name;
  std::u16string wideName;  // empty when the call had none
  uint32_t information;
  std::vector<uint8_t> descriptor;  // the descriptor's bytes, as far as the test knows them
};

struct SecurityDouble {
  bool available = false;
  bool securityPrivilegeGranted = true;
  bool setSucceeds = true;
  size_t descriptorSize = 0;  // how many descriptor bytes a call records
  std::vector<SecurityCall> calls;
  int privilegeRequests = 0;  // over the whole process: never reset
};

SecurityDouble& securityDouble();
// Everything but privilegeRequests back to the defaults.
void resetSecurityDouble();
