// DiskFile and the table of open files. (Placeholder until the file layer lands.)
#pragma once

// Closes every registered file; files created for writing are deleted unless kept.
void closeAllFiles();
