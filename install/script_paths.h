// Path text helpers of the script's passes: joining a name to the destination, the textual
// form of a path without "." and ".." steps, and whether a path lies at or above another.
// All work on the text only; nothing here looks at the disk.
#pragma once

// name is absolute: it starts with a separator or a drive letter and ':'.
bool isAbsolutePath(const char* name);
// folder, a '\' unless it ends with a separator, and name, into out (size bytes, cut and
// terminated); name alone when it is absolute or folder is empty.
void joinToFolder(const char* folder, const char* name, char* out, int size);
// path with '/' as '\', doubled separators, "." steps and ".." steps (never above the root)
// removed, and no final separator except the root's, into out (size bytes).
void normalizePath(const char* path, char* out, int size);
// After normalizing both: path is folder itself, a folder above it, or a root.
bool isPathAtOrAbove(const char* path, const char* folder);
