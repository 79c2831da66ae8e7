# The self-extracting module: a Windows GUI program linked without the C/C++ runtime.
# Its entry point calls the main function and ends with ExitProcess.
if(NOT WIN32)
  return()
endif()

file(GLOB MODULE_SOURCES CONFIGURE_DEPENDS app/*.cpp ui/*.cpp)
file(GLOB MODULE_RESOURCES CONFIGURE_DEPENDS res/*.rc)
# The module reads its texts from the string table, not from tul's built-in table.
set(MODULE_CORE_SOURCES ${CORE_SOURCES})
list(FILTER MODULE_CORE_SOURCES EXCLUDE REGEX "texts/message_texts\\.cpp$")
add_executable(sfx_module WIN32
  ${MODULE_SOURCES} ${MODULE_CORE_SOURCES} base/freestanding_runtime.cpp base/freestanding_division.cpp
  ${MODULE_RESOURCES})
target_include_directories(sfx_module PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(sfx_module PROPERTIES OUTPUT_NAME "sfx" LINKER_LANGUAGE CXX)
# The resource script names its pictures and the manifest, which CMake does not see.
file(GLOB MODULE_RESOURCE_INPUTS CONFIGURE_DEPENDS res/*.ico res/*.bmp res/*.manifest res/*.h)
list(APPEND MODULE_RESOURCE_INPUTS ${CMAKE_SOURCE_DIR}/texts/message_texts.inc)
set_source_files_properties(${MODULE_RESOURCES} PROPERTIES OBJECT_DEPENDS "${MODULE_RESOURCE_INPUTS}")
# Small functions stay calls and there are no jump tables: both take less room. The i686
# compiler keeps a frame pointer unless told otherwise; without it each function loses its
# prologue and epilogue (about 1.5 KB over the module). No -fdata-sections: for PE targets it places zero-initialised tables (the CRC and AES
# tables, the module's state) in sections with file contents, about 19 KB of zeros in the
# file; without it they stay in .bss.
target_compile_options(sfx_module PRIVATE
  ${WARNINGS} ${CORE_FLAGS}
  -Os -fno-inline-small-functions -ffunction-sections -fno-threadsafe-statics -fno-jump-tables
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-tree-loop-distribute-patterns
  -fno-stack-protector -fno-ident -fomit-frame-pointer)
# Code that runs once per run, file, block, filter program or password takes the smallest
# encodings (-Oz); the decoders, the context model, the ciphers and the checksum, whose
# loops decide the extraction's speed, stay at -Os. Only the module's own compilation of
# these files is meant (tul and the tests compile them too).
file(GLOB MODULE_SIZE_FIRST_SOURCES CONFIGURE_DEPENDS
  app/*.cpp ui/*.cpp install/*.cpp extract/*.cpp archive/*.cpp files/*.cpp os/win32/*.cpp base/*.cpp texts/*.cpp
  unpack/filter_program.cpp unpack/filter_records.cpp unpack/filter_schedule.cpp unpack/huffman_table.cpp
  ppm/ppm_context_model.cpp crypt/key_derivation.cpp)
list(FILTER MODULE_SIZE_FIRST_SOURCES EXCLUDE REGEX "base/crc32[a-z_0-9]*\\.cpp$")
set(MODULE_SIZE_FIRST_OPTION "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,sfx_module>:-Oz>")
set_property(SOURCE ${MODULE_SIZE_FIRST_SOURCES} APPEND PROPERTY COMPILE_OPTIONS ${MODULE_SIZE_FIRST_OPTION})
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(MODULE_ENTRY _sfxEntry)
  # Windows promises 32-bit code only 4-byte stack alignment anyway; functions whose locals
  # need more realign for themselves instead of every function padding its frame.
  target_compile_options(sfx_module PRIVATE -mpreferred-stack-boundary=2)
  # Arguments are pushed rather than stored into an area that each frame reserves for its
  # largest call: about 10 KB less code. The compiler allows pushing only without stack
  # probes, and a frame needs no probe while it is smaller than the guard page below the
  # touched stack (the compiler itself probes from 4000 bytes on), so the build fails on a
  # larger frame. The files below hold one (path and record buffers) and keep the probing form.
  target_compile_options(sfx_module PRIVATE
    -mno-accumulate-outgoing-args -mno-stack-arg-probe -Werror=frame-larger-than=3900)
  set(MODULE_LARGE_FRAME_SOURCES
    archive/entry_names.cpp extract/extract_session.cpp extract/output_preparation.cpp
    extract/service_handlers.cpp extract/volume_switch.cpp install/installation_flow.cpp
    ui/dialog_front_end.cpp ui/elevation.cpp)
  set_source_files_properties(${MODULE_LARGE_FRAME_SOURCES} PROPERTIES COMPILE_OPTIONS
    "-maccumulate-outgoing-args;-mstack-arg-probe;-Wno-frame-larger-than;${MODULE_SIZE_FIRST_OPTION}")
else()
  set(MODULE_ENTRY sfxEntry)
endif()
# The header asks for what Windows 95 and NT 4 provide (subsystem and OS version 4.0): the
# 95 family refuses to start an image that asks for a newer one. The image version is the
# 0.0 CMake passes for a target without VERSION; no loader reads it.
target_link_options(sfx_module PRIVATE
  -nostdlib -Wl,--entry,${MODULE_ENTRY} -Wl,--subsystem,windows
  -Wl,--major-subsystem-version,4 -Wl,--minor-subsystem-version,0
  -Wl,--major-os-version,4 -Wl,--minor-os-version,0
  -Wl,--gc-sections -Wl,--file-alignment,512 -Wl,--no-insert-timestamp
  -Wl,--build-id=none -s -Wl,-Map,${CMAKE_BINARY_DIR}/sfx.map)
target_link_libraries(sfx_module PRIVATE kernel32 user32 gdi32 comctl32 shell32 advapi32 ole32 gcc)

# Every link is checked: no archive marker inside, only system DLLs of 95 / NT 4 imported,
# the header above; the shipped i686 module also within its size budget. The x86_64 module
# is a test build and has no size limit.
if(NOT CMAKE_OBJDUMP)
  message(FATAL_ERROR "The toolchain gives no objdump (CMAKE_OBJDUMP) to check the module with")
endif()
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(MODULE_MAX_SIZE 102400)
else()
  set(MODULE_MAX_SIZE "")
endif()
add_custom_command(TARGET sfx_module POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:sfx_module> -P ${CMAKE_SOURCE_DIR}/cmake/check_no_marker.cmake
  COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:sfx_module> -DOBJDUMP=${CMAKE_OBJDUMP}
    -DMAX_SIZE=${MODULE_MAX_SIZE} -DMAP=${CMAKE_BINARY_DIR}/sfx.map -P ${CMAKE_SOURCE_DIR}/cmake/check_module.cmake
  VERBATIM)
