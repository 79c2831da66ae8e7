# Fails when the built module would not load, or would not fit, on the systems it is made for:
# larger than MAX_SIZE bytes (when given), importing a DLL outside the list below, not a
# Windows GUI program, or with a subsystem or OS version other than 4.0 in its PE header
# (the 95 family refuses images that ask for a newer system).
# With the link map (MAP), it also fails when any object brings a global constructor: the
# module has no C runtime that would run it.
# Usage: cmake -DFILE=path -DOBJDUMP=path [-DMAX_SIZE=bytes] [-DMAP=path] -P check_module.cmake
cmake_minimum_required(VERSION 3.20)

# The DLLs the module may import: those Windows 95 and NT 4 provide (SHLWAPI once Internet
# Explorer 4 is installed).
set(ALLOWED_DLLS
  KERNEL32.DLL USER32.DLL GDI32.DLL SHELL32.DLL ADVAPI32.DLL
  COMCTL32.DLL OLE32.DLL OLEAUT32.DLL COMDLG32.DLL SHLWAPI.DLL)

if(NOT FILE OR NOT EXISTS "${FILE}")
  message(FATAL_ERROR "check_module: no module file given or found (FILE=${FILE})")
endif()
if(NOT OBJDUMP)
  message(FATAL_ERROR "check_module: no objdump given (OBJDUMP) to read ${FILE} with")
endif()

set(problems "")

if(NOT "${MAX_SIZE}" STREQUAL "")
  if(NOT MAX_SIZE MATCHES "^[0-9]+$")
    message(FATAL_ERROR "check_module: MAX_SIZE must be a number of bytes, not ${MAX_SIZE}")
  endif()
  file(SIZE "${FILE}" size)
  if(size GREATER MAX_SIZE)
    math(EXPR over "${size} - ${MAX_SIZE}")
    string(APPEND problems "\n  ${size} bytes, ${over} over the limit of ${MAX_SIZE} bytes")
  endif()
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${FILE}"
  OUTPUT_VARIABLE headers ERROR_VARIABLE objdump_errors RESULT_VARIABLE objdump_result)
if(NOT objdump_result EQUAL 0)
  message(FATAL_ERROR "check_module: ${OBJDUMP} -p ${FILE} failed (${objdump_result}): ${objdump_errors}")
endif()

# Imports: every "DLL Name: x.dll" line of the import tables.
string(REGEX MATCHALL "DLL Name:[ \t]*[^ \t\r\n]+" import_lines "${headers}")
string(REPLACE ";" ", " allowed_text "${ALLOWED_DLLS}")
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "DLL Name:[ \t]*" "" dll "${line}")
  string(TOUPPER "${dll}" dll_upper)
  if(NOT dll_upper IN_LIST ALLOWED_DLLS)
    string(APPEND problems "\n  imports ${dll}, which is not one of ${allowed_text}")
  endif()
endforeach()

# A header field as objdump prints it ("Name<tabs>value"); an unreadable header is a failure
# rather than a pass.
function(header_field name out)
  if("\n${headers}" MATCHES "\n${name}[ \t]+([^\r\n]*)")
    string(STRIP "${CMAKE_MATCH_1}" value)
    string(REGEX REPLACE "[ \t]+" " " value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
  else()
    message(FATAL_ERROR "check_module: ${OBJDUMP} -p ${FILE} shows no ${name}")
  endif()
endfunction()

header_field(Subsystem subsystem)
if(NOT subsystem MATCHES "^0*2( |$)")
  string(APPEND problems "\n  subsystem is ${subsystem}, not 00000002 (Windows GUI)")
endif()

foreach(kind Subsystem OSystem)
  header_field(Major${kind}Version major)
  header_field(Minor${kind}Version minor)
  if(NOT major STREQUAL "4" OR NOT minor STREQUAL "0")
    string(APPEND problems "\n  Major/Minor${kind}Version is ${major}.${minor}, not 4.0")
  endif()
endforeach()

# The constructor list of the map: from its input section patterns to the terminating
# LONG 0x0. Every input section listed in between is an object's constructor.
if(MAP)
  file(READ "${MAP}" map)
  string(FIND "${map}" "*(.ctors)" ctors_start)
  if(ctors_start EQUAL -1)
    message(FATAL_ERROR "check_module: ${MAP} shows no constructor list")
  endif()
  string(SUBSTRING "${map}" ${ctors_start} -1 ctors)
  string(FIND "${ctors}" "LONG 0x0" ctors_end)
  string(SUBSTRING "${ctors}" 0 ${ctors_end} ctors)
  string(REGEX MATCHALL "\n[ \t]*\.ctors[^ \t\n]*[ \t]+0x[0-9a-f]+[ \t]+0x[0-9a-f]+[ \t]+[^\n]+" constructors "${ctors}")
  foreach(constructor IN LISTS constructors)
    string(STRIP "${constructor}" constructor)
    string(APPEND problems "\n  has a global constructor: ${constructor}")
  endforeach()
endif()

if(problems)
  message(FATAL_ERROR "${FILE} is not a module for Windows 95 / NT 4:${problems}")
endif()
