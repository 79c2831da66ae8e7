# Replays the saved corpus of every fuzz target (tests/fuzz/corpus/<name>/ for
# tests/fuzz/fuzz_<name>.cpp) as an ordinary test, without libFuzzer or sanitizers: a small
# driver feeds each file to the target's LLVMFuzzerTestOneInput. Inputs that once crashed
# are kept in the corpus, so this guards against their return in every build.
file(GLOB FUZZ_REPLAY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
tul_test_stub_sources(FUZZ_REPLAY_STUBS)
foreach(source ${FUZZ_REPLAY_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" corpus ${name})
  set(replay ${name}_replay)
  add_executable(${replay} ${source} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp ${FUZZ_REPLAY_STUBS})
  target_link_libraries(${replay} PRIVATE tulpack tulcore)
  target_include_directories(${replay} PRIVATE ${CMAKE_SOURCE_DIR})
  set(corpus_dir ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${corpus})
  # A folder of its own to run in: the archive target checks that nothing appears beside its
  # scratch folder, which tests running at the same time in the build folder would upset.
  set(replay_dir ${CMAKE_BINARY_DIR}/replay/${corpus})
  file(MAKE_DIRECTORY ${replay_dir})
  if(WIN32)
    target_link_options(${replay} PRIVATE -static)
    if(WINE_TESTS)
      add_test(NAME ${replay} COMMAND ${WINE_RUN} $<TARGET_FILE:${replay}> ${corpus_dir} WORKING_DIRECTORY ${replay_dir})
      set_tests_properties(${replay} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV})
    endif()
  else()
    add_test(NAME ${replay} COMMAND ${replay} ${corpus_dir} WORKING_DIRECTORY ${replay_dir})
  endif()
endforeach()

# Writes seed inputs of the filter target from the compressor's filter records; run by
# tests/fuzz/make_seeds.sh (natively), never as a test.
if(NOT WIN32)
  add_executable(filter_seed_writer ${CMAKE_SOURCE_DIR}/tests/fuzz/filter_seed_writer.cpp)
  target_link_libraries(filter_seed_writer PRIVATE tulpack tulcore)
  target_include_directories(filter_seed_writer PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(filter_seed_writer PRIVATE ${WARNINGS})
endif()
