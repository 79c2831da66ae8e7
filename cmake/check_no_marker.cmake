# Fails when the given file contains the archive marker: a self-extracting module searches
# its own file for the marker, so a copy inside the module would hide the appended archive.
# Usage: cmake -DFILE=path -P check_no_marker.cmake
file(READ "${FILE}" content HEX)
# "Tul!" 0x1A 0x07 0x00
string(FIND "${content}" "54756c211a0700" position)
if(NOT position EQUAL -1)
  math(EXPR offset "${position} / 2")
  message(FATAL_ERROR "${FILE} contains the archive marker at byte ${offset}")
endif()
