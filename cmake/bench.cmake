# Benchmarks: one program per bench/*_bench.cpp (bench/key_derivation_bench.cpp ->
# key_derivation_bench), built natively with Google Benchmark against the core and the
# writer, with OpenSSL's libcrypto available as a peer to measure against in the same run.
# They are never tests: run them by hand.
option(TUL_BENCH "Build the benchmarks of bench/ (native builds only)" ON)
if(NOT TUL_BENCH OR WIN32)
  return()
endif()

find_package(benchmark REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
foreach(source ${BENCH_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE tulpack tulcore benchmark::benchmark OpenSSL::Crypto)
  target_compile_options(${name} PRIVATE ${WARNINGS})
endforeach()

# The compression, context-model and filter benchmarks decode through the extractor's
# decoder, whose error paths report through the front end: they borrow the tests' recording
# front end.
foreach(name compression_bench ppm_bench filter_bench decoder_bench)
  if(TARGET ${name} AND TARGET test_stubs)
    target_link_libraries(${name} PRIVATE test_stubs)
  endif()
endforeach()

# The CRC-32 benchmark measures zlib's crc32 as its peer.
if(TARGET crc32_bench)
  find_package(ZLIB REQUIRED)
  target_link_libraries(crc32_bench PRIVATE ZLIB::ZLIB)
endif()

# The decoder benchmark measures libdeflate's library decoder as its peer.
if(TARGET decoder_bench)
  find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
  find_library(LIBDEFLATE_LIBRARY deflate REQUIRED)
  target_include_directories(decoder_bench SYSTEM PRIVATE ${LIBDEFLATE_INCLUDE_DIR})
  target_link_libraries(decoder_bench PRIVATE ${LIBDEFLATE_LIBRARY})
endif()
