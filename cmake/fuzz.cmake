# libFuzzer targets: one executable per tests/fuzz/fuzz_*.cpp, built with clang and the
# address and undefined-behaviour sanitizers over a sanitized copy of the core (and of the
# writer, for round-trip targets), with the tests' recording front end. scripts/fuzz.sh
# configures this in build/fuzz and runs the targets; the aggregate target is fuzz_targets.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TUL_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

# -O1 keeps the build quick and the sanitizer reports readable; line tables name the
# source line of a finding. Undefined behaviour aborts, so libFuzzer records it as a crash.
set(FUZZ_FLAGS -O1 -gline-tables-only -UNDEBUG -fno-omit-frame-pointer
               -fsanitize=address,undefined -fno-sanitize-recover=undefined
               # The core has no RTTI, which the vptr check needs.
               -fno-sanitize=vptr)

add_library(tulcore_fuzz STATIC ${CORE_SOURCES})
target_include_directories(tulcore_fuzz PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(tulcore_fuzz PRIVATE ${WARNINGS} ${CORE_FLAGS} ${FUZZ_FLAGS}
                                            -fsanitize=fuzzer-no-link)

# Built only for targets that include a writer header (round trips), which keeps the
# build of the others short.
add_library(tulpack_fuzz STATIC EXCLUDE_FROM_ALL ${PACK_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_link_libraries(tulpack_fuzz PUBLIC tulcore_fuzz)
target_compile_options(tulpack_fuzz PRIVATE ${FUZZ_FLAGS} -fsanitize=fuzzer-no-link)

# The core calls up into a front end; the objects go straight into every target, as no
# target refers to them itself and a library member would not be pulled in.
tul_test_stub_sources(FUZZ_STUB_SOURCES)
add_library(fuzz_stubs OBJECT ${FUZZ_STUB_SOURCES})
target_include_directories(fuzz_stubs PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(fuzz_stubs PRIVATE ${FUZZ_FLAGS} -fsanitize=fuzzer-no-link)

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
add_custom_target(fuzz_targets)
foreach(source ${FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source} $<TARGET_OBJECTS:fuzz_stubs>)
  file(STRINGS ${source} writer_includes REGEX "^#include \"pack/")
  if(writer_includes)
    target_link_libraries(${name} PRIVATE tulpack_fuzz)
  else()
    target_link_libraries(${name} PRIVATE tulcore_fuzz)
  endif()
  target_compile_options(${name} PRIVATE ${FUZZ_FLAGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  add_dependencies(fuzz_targets ${name})
endforeach()
