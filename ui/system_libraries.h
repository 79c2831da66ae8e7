// Libraries the module loads by name come from the system folder only: a library of that
// name planted beside a downloaded installer must never be the one loaded.
#pragma once

#include <windows.h>

// Narrows where the system looks for libraries loaded by name from now on.
void restrictLibrarySearch();

// LoadLibrary of the system folder's file of this name; null when it is missing.
HMODULE loadSystemLibrary(const char* fileName);

// A function that not every supported system has, looked up in a loaded library and typed
// as Function; null when the library lacks it.
template <typename Function>
Function systemFunction(HMODULE library, const char* name) {
  const FARPROC address = GetProcAddress(library, name);
  return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}
