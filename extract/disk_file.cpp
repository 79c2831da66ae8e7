// DiskFile and the table of open files. (Placeholder until the file layer lands.)
#include "extract/disk_file.h"

void closeAllFiles() {}
