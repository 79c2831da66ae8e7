# The core's layers, one static library each. Every layer is compiled against an include
# root of its own that holds links to the folders (or single headers) below it and nothing
# else, so an include of a higher layer does not compile. Executables link the libraries
# from the top down, so a call into a higher layer does not link either. The calls the
# core makes to whichever program links it (the front end, reportOutOfMemory) are defined
# by that program.

# Creates the include root of a layer: a folder of symbolic links named after what the
# layer may see ("base", "archive/block_records.h", ...), all relative to the source root.
function(tul_include_root name)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  foreach(entry ${ARGN})
    # A single header is not linked on its own when its whole folder is.
    get_filename_component(folder ${entry} DIRECTORY)
    if(folder AND folder IN_LIST ARGN)
      continue()
    endif()
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  set(TUL_ROOT_${name} ${root} PARENT_SCOPE)
endfunction()

# What each layer may include, itself included.
set(SEES_os     base/types.h os)
set(SEES_base   ${SEES_os} base)
# The texts the program shows and their translations sit beside the core: only the front
# ends (tul's console, the module's dialogs) look texts up.
set(SEES_texts  ${SEES_base} texts)
set(SEES_crypt  ${SEES_base} crypt)
# The context model is shared by the decoder and the compressor.
set(SEES_ppm    ${SEES_base} ppm)
set(SEES_unpack ${SEES_ppm} unpack)
set(SEES_files  ${SEES_base} files)
set(SEES_archive ${SEES_base} crypt files archive)
set(SEES_extract ${SEES_base} crypt ppm unpack files archive extract)
# The installer's portable logic sits on the whole reading core.
set(SEES_install ${SEES_extract} install)
# The writer shares the block records, the key derivation and the context model with the
# reader, never the decoders.
set(SEES_pack   ${SEES_base} crypt ppm files archive/block_records.h pack)
list(REMOVE_DUPLICATES SEES_pack)
# tul's command line sees everything but the module's driver and dialogs, and of the
# installer's logic only the script checker, so that it reads scripts as the module does.
set(SEES_cli    ${SEES_extract} texts pack install/script_check.h cli)

set(TUL_LAYERS os base texts crypt ppm unpack files archive extract install)
foreach(layer ${TUL_LAYERS} pack cli)
  tul_include_root(${layer} ${SEES_${layer}})
endforeach()

# Sources of a layer; os takes the implementation of the target system.
function(tul_layer_sources layer out)
  if(layer STREQUAL os)
    if(WIN32)
      file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/os/win32/*.cpp)
    else()
      file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/os/posix/*.cpp)
    endif()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${layer}/*.cpp)
  endif()
  # The module's own runtime replacements are linked into the module only.
  list(FILTER sources EXCLUDE REGEX "freestanding_[a-z]+\\.cpp$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The tests' doubles of platform services (tests/stubs/*_posix.cpp or *_win32.cpp): the
# ones of the other system are left out.
function(tul_test_stub_sources out)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/stubs/*.cpp)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# All core sources, for targets that compile the core as one (the module, the fuzz build).
set(CORE_SOURCES "")
foreach(layer ${TUL_LAYERS})
  tul_layer_sources(${layer} sources)
  list(APPEND CORE_SOURCES ${sources})
endforeach()
