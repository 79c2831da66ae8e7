// A stand-in setup program for the script cases: writes what it was started with and what
// it sees (its parameters, its current folder and the files in it, "sfxcmd" and "sfxname")
// into a report file, waits as long as asked, then adds "done", so a test can tell whether
// the module waited for it. A test-only Windows program.
//
//   setup_probe REPORT [MS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

void writeVariable(FILE* out, const char* name) {
  char value[2048];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  fprintf(out, "%s=%s\n", name, length != 0 && length < sizeof(value) ? value : "");
}

void writeListing(FILE* out) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA("*", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.cFileName[0] != '.') fprintf(out, "file=%s\n", found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* const out = fopen(argv[1], "w");
  if (out == nullptr) return 3;
  fprintf(out, "arguments=%d\n", argc - 1);
  for (int i = 2; i < argc; ++i) fprintf(out, "argument=%s\n", argv[i]);
  char folder[MAX_PATH];
  GetCurrentDirectoryA(sizeof(folder), folder);
  fprintf(out, "folder=%s\n", folder);
  writeListing(out);
  writeVariable(out, "sfxcmd");
  writeVariable(out, "sfxname");
  fflush(out);
  if (argc > 2) Sleep(DWORD(atoi(argv[2])));
  fprintf(out, "done\n");
  fclose(out);
  return 0;
}
