// The POSIX layer's translation of errno into the Win32 error numbers of osLastError.
#pragma once

// Sets the last error from errno. ENOENT becomes "file not found" when the folder that
// should hold path exists (or path is null), else "path not found".
void setErrnoError(const char* path);
