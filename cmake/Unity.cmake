# Unity builds: each target's C++ sources are compiled a batch at a time as one file. A batch
# parses the headers its files share once and generates the inline and template code they share
# once; with the sanitizers on, that halves the compile time of most targets.
#
# CMake's own unity build names the sources by absolute path, so every checkout of the tree would
# miss in the shared compiler cache. These batches include their sources by a path relative to
# the batch file instead: checkouts whose build folder sits at the same place in the tree (build/)
# share them.
#
# A file that cannot share a batch is compiled on its own: it is named in ORVIA_UNITY_SEPARATE
# below, or in the CMakeLists.txt that makes the target (until it is, a batch that does not
# compile as one is compiled file by file, with a note that names the clash):
#   set_property(TARGET name APPEND PROPERTY ORVIA_UNITY_EXCLUDE file.cpp)
#   set_property(TARGET name PROPERTY ORVIA_UNITY OFF)  # the whole target
# What keeps a file out of a batch: a name in an anonymous namespace (or a static one) that
# another file of the batch defines too; a header that uses a word Qt defines as a macro
# (signals, slots, emit) after a file that includes Qt; and, in a static library, a file that
# must stay out of programs that do not call it (a main, a file whose header pulls another
# library in), since a program takes a batch whole.
include_guard(GLOBAL)

option(ORVIA_UNITY "Compile each target's sources in batches (unity build)" ON)
set(ORVIA_UNITY_BATCH_SIZE 16 CACHE STRING "Most sources in one batch of a unity build")

# Targets compiled file by file: a library another links before it, so that the linker takes
# some of its functions from the other and leaves the library's own files out.
set(ORVIA_UNITY_SEPARATE_TARGETS mibwire_core)

# Files compiled on their own, relative to the top of the tree.
set(ORVIA_UNITY_SEPARATE
  common/ConvChar.cpp
  common/MyString.cpp
  common/OsInfo.cpp
  common/RegOpe.cpp
  common/ResIniForSDK.cpp
  common/ResIniForSDKWindows.cpp
  common/ResIniWindowsShared.cpp
  driver/emfplay/spool_readers.cpp
  driver/portquery64/options.cpp
  driver/rendercore/emf_enddoc.cpp
  driver/ui/panel/core/auto_config.cpp
  driver/ui/panel/core/model_answers.cpp
  driver/ui/panel/core/paper_model.cpp
  driver/ui/panel/core/profile_store.cpp
  driver/ui/panel/core/tests/installed_options_test.cpp
  driver/ui/panel/core/ui_revise.cpp
  driver/ui/panel/pages/printer_event.cpp
  fax/engine/log_joined.cpp
  fax/engine/log_list_items.cpp
  fax/engine/log_records.cpp
  fax/engine/log_relations.cpp
  fax/engine/received_pages.cpp
  fax/engine/tiff_page_read.cpp
  platform/mfc/listview.cpp
  platform/testing/test_main.cpp
  tools/devsim/scanner.cpp
)

# Called once at the end of the top-level CMakeLists.txt, when every target has its sources.
function(orvia_unity_all)
  if(ORVIA_UNITY)
    orvia_collect_targets(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
      orvia_unity_target(${target})
    endforeach()
  endif()
endfunction()

function(orvia_unity_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(enabled ${target} ORVIA_UNITY)
  if(target IN_LIST ORVIA_UNITY_SEPARATE_TARGETS
     OR (NOT enabled AND NOT enabled MATCHES "NOTFOUND$"))
    return()
  endif()
  get_target_property(exclude ${target} ORVIA_UNITY_EXCLUDE)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)

  set(kept)
  set(batched)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      list(APPEND kept "${source}")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    get_filename_component(name ${path} NAME)
    get_source_file_property(generated ${path} TARGET_DIRECTORY ${target} GENERATED)
    file(RELATIVE_PATH from_top ${CMAKE_SOURCE_DIR} ${path})
    if(NOT path MATCHES "\\.cpp$" OR generated OR name IN_LIST exclude
       OR from_top IN_LIST ORVIA_UNITY_SEPARATE
       OR path MATCHES "^${CMAKE_BINARY_DIR}/" OR NOT path MATCHES "^${CMAKE_SOURCE_DIR}/")
      list(APPEND kept "${path}")
    else()
      list(APPEND batched "${path}")
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()

  # Batches of nearly equal size, so that no batch is left with a single file.
  math(EXPR batches "(${count} + ${ORVIA_UNITY_BATCH_SIZE} - 1) / ${ORVIA_UNITY_BATCH_SIZE}")
  set(unity_dir ${binary_dir}/unity)
  set(index 0)
  set(batch 0)
  set(content)
  foreach(path IN LISTS batched)
    file(RELATIVE_PATH relative ${unity_dir} ${path})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR index "${index} + 1")
    math(EXPR boundary "(${batch} + 1) * ${count} / ${batches}")
    if(index EQUAL boundary)
      set(file ${unity_dir}/${target}_${batch}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: a unity batch of ${target}.\n${content}")
      list(APPEND kept ${file})
      set(content)
      math(EXPR batch "${batch} + 1")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})

  # A batch whose files turn out to clash is compiled file by file (cmake/unity-compile), after
  # the CPU time recorder of build-cost when that is on, so that it counts the whole step.
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(NOT launcher)
    set(launcher)
  endif()
  list(FIND launcher "--record" record)
  if(record EQUAL -1)
    set(at 0)
  else()
    math(EXPR at "${record} + 3")  # --record LOG --
  endif()
  list(INSERT launcher ${at} bash ${CMAKE_SOURCE_DIR}/cmake/unity-compile)
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${launcher})
endfunction()
