# Unit tests: one GoogleTest program per area folder (tests/<area>/*_test.cpp, e.g.
# tests/base -> base_tests), each with the recording front end of tests/stubs. Natively they
# run directly; in the Windows builds CTest runs them under wine (tests/wine/: the 32-bit
# loader for the i686 build, the 64-bit one for the x86_64 build), inside one wine session
# per build folder that the wine_start/wine_stop fixtures open and close.
if(WIN32)
  # Debian ships GoogleTest as sources; build them with the cross toolchain.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(GTEST_LIBRARIES gtest gtest_main)
  set(SKIPPED_AREA posix)
  set(WINE_RUN ${CMAKE_SOURCE_DIR}/tests/wine/wine_run.sh)
  set(WINE_ENV "WINE_SESSION_DIR=${CMAKE_BINARY_DIR}/wine")
  # Some kernels run no 32-bit programs (virtual machines without IA-32 emulation), nor wine's
  # 32-bit loader with them. There the i686 build is built but its wine tests are replaced by
  # one skipped test that says so, and the x86_64 build runs every module suite instead.
  execute_process(COMMAND /usr/lib/wine/wine --version
    RESULT_VARIABLE wine32_result OUTPUT_QUIET ERROR_QUIET)
  if(wine32_result EQUAL 0)
    set(WINE_RUNS_I686 ON)
  else()
    set(WINE_RUNS_I686 OFF)
  endif()
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(WINE_TESTS ${WINE_RUNS_I686})
    set(MODULE_SUITES ON)
  else()
    set(WINE_TESTS ON)
    # The x86_64 module adds its decoding over a 64-bit bit buffer: the parity runs.
    if(WINE_RUNS_I686)
      set(MODULE_SUITES OFF)
    else()
      set(MODULE_SUITES ON)
    endif()
  endif()
  if(WINE_TESTS)
    add_test(NAME wine_start COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/wine_session.sh start)
    add_test(NAME wine_stop COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/wine_session.sh stop)
    set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT ${WINE_ENV})
    set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT ${WINE_ENV})
  else()
    message(WARNING "This machine runs no 32-bit programs (/usr/lib/wine/wine --version fails): "
      "the i686 build's tests cannot run here; the x86_64 build runs every module suite.")
    add_test(NAME i686_tests_not_run COMMAND sh -c
      "echo 'this machine runs no 32-bit programs: the i686 build was not tested'; exit 77")
    set_tests_properties(i686_tests_not_run PROPERTIES SKIP_RETURN_CODE 77)
  endif()
else()
  find_package(GTest REQUIRED)
  set(GTEST_LIBRARIES GTest::gtest GTest::gtest_main)
  set(SKIPPED_AREA win32)
endif()

tul_test_stub_sources(STUB_SOURCES)
# An object library: its front-end functions are called from the core libraries linked
# after it, so its objects must always be part of the link.
add_library(test_stubs OBJECT ${STUB_SOURCES})
target_link_libraries(test_stubs PUBLIC tulcore)
target_include_directories(test_stubs PUBLIC ${CMAKE_SOURCE_DIR})

file(GLOB TEST_AREAS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
foreach(area_dir ${TEST_AREAS})
  get_filename_component(area ${area_dir} NAME)
  file(GLOB area_sources CONFIGURE_DEPENDS ${area_dir}/*_test.cpp)
  if(NOT IS_DIRECTORY ${area_dir} OR NOT area_sources OR area STREQUAL SKIPPED_AREA)
    continue()
  endif()
  add_executable(${area}_tests ${area_sources})
  target_link_libraries(${area}_tests PRIVATE test_stubs ${GTEST_LIBRARIES})
  # Only the writer-side areas link the writer; the reader side is tested without it.
  if(area MATCHES "^(pack|cli|crypt|roundtrip)$")
    target_link_libraries(${area}_tests PRIVATE tulpack)
  endif()
  target_compile_definitions(${area}_tests PRIVATE TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  if(WIN32)
    target_link_options(${area}_tests PRIVATE -static)
    if(WINE_TESTS)
      add_test(NAME ${area}_tests COMMAND ${WINE_RUN} $<TARGET_FILE:${area}_tests>)
      set_tests_properties(${area}_tests PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV})
    endif()
  else()
    add_test(NAME ${area}_tests COMMAND ${area}_tests)
  endif()
endforeach()
# Natively, the LZ decoder's tests once more over a decoder built with the 32-bit bit buffer
# of the i686 module, whose fast loop refills more often: that path checked without wine. The
# Windows builds need no such copy: the i686 build's unpack_tests run it as the module does.
# The decoder's own object defines every symbol of the core library's, which is then not linked.
if(NOT WIN32)
  file(GLOB LZ_DECODER_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unpack/lz_*_test.cpp)
  add_executable(lz_narrow_tests ${LZ_DECODER_TESTS} ${CMAKE_SOURCE_DIR}/unpack/lz_decoder.cpp)
  target_compile_definitions(lz_narrow_tests PRIVATE LZ_BIT_WORD=uint32_t)
  target_link_libraries(lz_narrow_tests PRIVATE test_stubs ${GTEST_LIBRARIES})
  add_test(NAME lz_narrow_tests COMMAND lz_narrow_tests)
endif()
include(${CMAKE_SOURCE_DIR}/cmake/fuzz_replay.cmake)

# tul.exe and the module end to end under wine: every suite in the i686 build, against the
# module users get; in the x86_64 build only the module's parity runs (see MODULE_SUITES).
if(WIN32 AND TARGET tul AND TARGET sfx_module)
  # Programs the cases use: a driver of the dialogs from outside, a stand-in setup program
  # that the script cases pack into their installers, a probe of the HTML view over a text
  # control of its own, and a library planted beside an installer.
  add_executable(ui_driver tests/wine/driver/ui_driver.cpp)
  target_link_options(ui_driver PRIVATE -static)
  target_link_libraries(ui_driver PRIVATE ole32 uuid)
  add_executable(setup_probe tests/wine/driver/setup_probe.cpp)
  target_link_options(setup_probe PRIVATE -static)
  add_executable(html_view_probe tests/wine/driver/html_view_probe.cpp ui/html_view.cpp)
  target_link_libraries(html_view_probe PRIVATE test_stubs ole32)
  target_link_options(html_view_probe PRIVATE -static)
  add_library(planted_library SHARED tests/wine/planted/planted_library.cpp)
  target_link_options(planted_library PRIVATE -static)
endif()
if(WIN32 AND TARGET tul AND TARGET sfx_module AND WINE_TESTS AND MODULE_SUITES)
  add_test(NAME windows_cases
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/windows_cases.sh $<TARGET_FILE:tul> $<TARGET_FILE:sfx_module>)
  set_tests_properties(windows_cases PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV} TIMEOUT 300)

  # Device names, trailing dots and spaces, a stream colon and long paths in entry names.
  add_test(NAME special_names_cases
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/special_names_cases.sh $<TARGET_FILE:tul> $<TARGET_FILE:sfx_module>)
  set_tests_properties(special_names_cases PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV} TIMEOUT 600)

  # An installer signed after the archive was appended still finds and extracts it.
  add_test(NAME signed_installer
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/signed_installer.sh $<TARGET_FILE:tul> $<TARGET_FILE:sfx_module>)
  set_tests_properties(signed_installer PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV} TIMEOUT 300)
  # Volume sets and NTFS service blocks with tul.exe and the module.
  add_test(NAME volume_and_stream_cases
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/volume_and_stream_cases.sh $<TARGET_FILE:tul> $<TARGET_FILE:sfx_module>
            $<TARGET_FILE:ui_driver> ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(volume_and_stream_cases PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV} TIMEOUT 600)

  # The start dialog driven from outside; its screenshots land in the build folder.
  add_test(NAME module_dialog_cases
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/module_dialog_cases.sh $<TARGET_FILE:tul> $<TARGET_FILE:sfx_module>
            $<TARGET_FILE:ui_driver> ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(module_dialog_cases PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV} TIMEOUT 900)

  # Translated installers made from the shipped translation files: texts, scale, direction.
  add_test(NAME module_translation_cases
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/module_translation_cases.sh $<TARGET_FILE:tul> $<TARGET_FILE:sfx_module>
            $<TARGET_FILE:ui_driver> ${CMAKE_BINARY_DIR}/screenshots ${CMAKE_SOURCE_DIR}/translations)
  set_tests_properties(module_translation_cases PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV} TIMEOUT 600)

  # The HTML view: called directly by the probe (the browser control missing, a document
  # that never comes), and an installer with HTML texts.
  add_test(NAME html_view_cases
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/html_view_cases.sh $<TARGET_FILE:tul> $<TARGET_FILE:sfx_module>
            $<TARGET_FILE:ui_driver> $<TARGET_FILE:html_view_probe> ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(html_view_cases PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV} TIMEOUT 300)

  # The installer script's later passes end to end: TempMode, Setup, Presetup, Delete,
  # Shortcut, SavePath.
  add_test(NAME script_cases
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/script_cases.sh $<TARGET_FILE:tul> $<TARGET_FILE:sfx_module>
            $<TARGET_FILE:ui_driver> $<TARGET_FILE:setup_probe> ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(script_cases PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV} TIMEOUT 900)

  # Unattended runs: no display, -sn, -log.
  add_test(NAME deployment_cases
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/deployment_cases.sh $<TARGET_FILE:tul> $<TARGET_FILE:sfx_module>
            $<TARGET_FILE:ui_driver> ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(deployment_cases PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV} TIMEOUT 600)
endif()
if(WIN32 AND TARGET tul AND TARGET sfx_module AND WINE_TESTS)
  # Whole runs: parity with tul.exe x, Cancel, a full disk, elevation, a planted library;
  # without the other suites, the parity runs alone.
  if(MODULE_SUITES)
    set(MODULE_RUN_PARTS all)
  else()
    set(MODULE_RUN_PARTS parity)
  endif()
  add_test(NAME module_run_cases
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/module_run_cases.sh $<TARGET_FILE:tul> $<TARGET_FILE:sfx_module>
            $<TARGET_FILE:ui_driver> ${CMAKE_BINARY_DIR}/screenshots $<TARGET_FILE:planted_library>
            ${MODULE_RUN_PARTS})
  set_tests_properties(module_run_cases PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV} TIMEOUT 900)
endif()

# tul's command-line cases: a script per case with its expected exit code and output.
if(NOT WIN32 AND TARGET tul)
  add_test(NAME cli_tests COMMAND ${CMAKE_SOURCE_DIR}/tests/cli/run_cli_tests.sh $<TARGET_FILE:tul>)
endif()
