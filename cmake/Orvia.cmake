# Helpers to declare the suite's deliverables, their tests, fuzz targets and benchmarks.
include_guard(GLOBAL)

find_package(Threads REQUIRED)
# The dynamic loader's library as a target, like every other library a target links (see
# CMAKE_LINK_LIBRARIES_ONLY_TARGETS in the top-level CMakeLists.txt).
add_library(orvia::dl INTERFACE IMPORTED)
set_property(TARGET orvia::dl PROPERTY INTERFACE_LINK_LIBRARIES ${CMAKE_DL_LIBS})
if(ORVIA_TESTS)
  find_package(GTest REQUIRED)
endif()

# Every target of a folder and the folders below it, for the passes that run once all exist.
function(orvia_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    orvia_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# orvia_add_test_folder(dir): a folder of tests, fuzz targets or their helpers (tests, fuzz,
# testing), added only when the build has tests; a folder of benchmarks (bench) only when it has
# benchmarks. The run build has neither: it builds what the installation holds.
function(orvia_add_test_folder dir)
  get_filename_component(name ${dir} NAME)
  if(name STREQUAL "bench")
    set(wanted ${ORVIA_BENCHMARKS})
  elseif(name MATCHES "^(tests|fuzz|testing)$")
    set(wanted ${ORVIA_TESTS})
  else()
    message(FATAL_ERROR "orvia_add_test_folder: ${dir} is no folder of tests or benchmarks")
  endif()
  if(wanted)
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, in name
# order, so a new deliverable needs no edit of a shared file. Folders of tests, fuzz targets,
# benchmarks and their helpers go through orvia_add_test_folder; a tests folder is the
# deliverable's own, added with it.
function(orvia_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt
       AND NOT child STREQUAL "tests")
      if(child MATCHES "^(fuzz|testing|bench)$")
        orvia_add_test_folder(${child})
      else()
        add_subdirectory(${child})
      endif()
    endif()
  endforeach()
endfunction()

# orvia_library(name SHARED|STATIC SOURCES ... [CORE ...] [PUBLIC_DEPS ...] [PRIVATE_DEPS ...]
#               [INCLUDE dir] [EXPORT_ALL])
# The folder of the CMakeLists.txt is the public include folder unless INCLUDE names another.
# A shared library exports only what its sources mark (ORVIA_EXPORT), unless EXPORT_ALL: the
# platform layer exports everything.
# With CORE, the module's code is the static library name_core (see orvia_core) and the
# deliverable is its exports file (SOURCES, may be empty) with the whole core inside.
function(orvia_library name kind)
  cmake_parse_arguments(A "EXPORT_ALL" "INCLUDE" "SOURCES;CORE;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_CORE)
    orvia_core(${name}_core SOURCES ${A_CORE} INCLUDE ${A_INCLUDE}
               PUBLIC_DEPS ${A_PUBLIC_DEPS} PRIVATE_DEPS ${A_PRIVATE_DEPS})
    if(NOT A_SOURCES)
      set(A_SOURCES ${ORVIA_EMPTY_SOURCE})
    endif()
    set(A_PRIVATE_DEPS "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_core>")
  endif()
  add_library(${name} ${kind} ${A_SOURCES})
  orvia_include(${name} "${A_INCLUDE}")
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  if(NOT A_EXPORT_ALL)
    # Exported functions are named in the sources; nothing else leaks out of a module, nor out
    # of a module that links a static library.
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  endif()
  if(kind STREQUAL "SHARED" AND A_EXPORT_ALL)
    # The platform layer stands in for the system's libraries, and like them stays loaded once
    # loaded: its libraries register hooks in each other as they load (device openers, paint
    # defaults), which would point into unmapped code once a driver that pulled one in is freed.
    target_link_options(${name} PRIVATE -Wl,-z,nodelete)
  endif()
  if(kind STREQUAL "SHARED" AND NOT A_EXPORT_ALL)
    target_link_options(${name} PRIVATE -Wl,--version-script=${ORVIA_EXPORTS_MAP})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${ORVIA_EXPORTS_MAP})
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    orvia_add_test_folder(tests)
  endif()
endfunction()

# orvia_core(name SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [INCLUDE dir])
# A deliverable's code as a static library with hidden visibility: the deliverable takes it
# whole, tests link it to reach what the deliverable keeps hidden, and a product that embeds the
# module links it. Compiled once for all three.
function(orvia_core name)
  cmake_parse_arguments(A "" "INCLUDE" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  orvia_include(${name} "${A_INCLUDE}")
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
endfunction()

function(orvia_include name dir)
  if(dir)
    target_include_directories(${name} PUBLIC ${dir})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endfunction()

set(ORVIA_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/module_exports.map)

# A deliverable whose exports all live in its core (a class such as CDIB) has no source of its
# own; CMake wants one.
set(ORVIA_EMPTY_SOURCE ${CMAKE_BINARY_DIR}/orvia_empty.cpp)
file(CONFIGURE OUTPUT ${ORVIA_EMPTY_SOURCE} CONTENT "// Empty: the module's code is its core.\n")

# orvia_program(name SOURCES ... [CORE ...] [DEPS ...])
# With CORE, the program's code but its main file is the static library name_core (see
# orvia_core), so tests can run the same program with parts of their own.
function(orvia_program name)
  cmake_parse_arguments(A "" "" "SOURCES;CORE;DEPS" ${ARGN})
  if(A_CORE)
    orvia_core(${name}_core SOURCES ${A_CORE} PUBLIC_DEPS ${A_DEPS})
    set(A_DEPS ${name}_core)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    orvia_add_test_folder(tests)
  endif()
endfunction()

# How long a test program may run before it is taken for hung (see orvia_test).
set(ORVIA_TEST_TIMEOUT 600)

# orvia_test(name SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT s])
# A GoogleTest executable registered with ctest. Every test gets a private sysroot through
# ORVIA_TEST_TMP, so tests never touch the real machine and can run in parallel.
function(orvia_test name)
  if(NOT ORVIA_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock
                                        orvia_test_main Threads::Threads)
  orvia_test_compile_options(${name})
  target_precompile_headers(${name} REUSE_FROM orvia_test_pch)
  # Whether the Qt headers' set pays is known once every target links what it links.
  orvia_sources_reach_qt("${A_SOURCES}" qt)
  set_property(TARGET ${name} PROPERTY ORVIA_TEST_REACHES_QT ${qt})
  set_property(GLOBAL APPEND PROPERTY ORVIA_TESTS ${name})
  # The limit is there to end a hung program, not to time one: the longest programs take one to
  # three minutes in a whole run on a loaded machine (twice as many tests as cores, sanitizers
  # on), and under heavier load they passed 300 s while every case was still making progress.
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT ${ORVIA_TEST_TIMEOUT})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  list(FIND ORVIA_TEST_COSTS ${name} at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET ORVIA_TEST_COSTS ${at} cost)
    set_tests_properties(${name} PROPERTIES COST ${cost})
  endif()
  # The suite's modules each export the common classes they are built with, so a program that
  # loads two has two identical definitions of each (the dynamic linker binds one): the check
  # of one definition per name reports only definitions that differ in size.
  # The sanitizer runtime of this compiler takes some thread-local blocks for an old C library's
  # header and reads past them while the leak check stops the threads at exit; its tracer then
  # dies now and then ("Tracer caught signal 11") and the program exits 1 with no leak found.
  # Not intercepting __tls_get_addr avoids that misreading.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVIA_BIN=${CMAKE_BINARY_DIR}/bin;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=1:intercept_tls_get_addr=0;UBSAN_OPTIONS=print_stacktrace=1"
    LABELS "${A_LABELS}")
endfunction()

# orvia_test_under_umockdev(name program): runs an orvia_test program again under umockdev's
# wrapper (UMOCKDEV_WRAPPER, found by the caller), whose preload plays recorded devices to it; the
# plain run skips those cases. The preload comes before the sanitizer's runtime, which is told not
# to mind. The limit is the one every test program has.
function(orvia_test_under_umockdev name program)
  add_test(NAME ${name} COMMAND ${UMOCKDEV_WRAPPER} $<TARGET_FILE:${program}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ORVIA_TEST_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVIA_BIN=${CMAKE_BINARY_DIR}/bin;ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

function(orvia_test_compile_options name)
  # Says so when a test's own options keep the compiler from using the precompiled headers.
  target_compile_options(${name} PRIVATE -Winvalid-pch)
  # One code model for every test, so that one set of precompiled headers serves them all: Qt
  # asks for -fPIC where it is linked, and -fPIE headers are refused there.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIC)
  if(ORVIA_SANITIZE)
    # Test code is mostly GoogleTest macros: unoptimised it compiles twice as fast, and the
    # product code it calls keeps its own optimisation and instrumentation.
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# The headers nearly every test file includes, compiled once for all test programs: a program of
# its own owns them (every test program reuses them), built with the tests' options so the
# compiler accepts them for each. CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without.
function(orvia_test_precompiled_headers)
  if(NOT ORVIA_TESTS)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/orvia_test_pch.cpp CONTENT "int main() { return 0; }\n")
  add_executable(orvia_test_pch ${CMAKE_BINARY_DIR}/orvia_test_pch.cpp)
  target_link_libraries(orvia_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  orvia_test_compile_options(orvia_test_pch)
  target_precompile_headers(orvia_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> ${ORVIA_STD_HEADERS})
  set_property(TARGET orvia_test_pch PROPERTY ORVIA_INSTALL OFF)

  # The same with Qt's widget headers, for the tests that include Qt and link its widgets:
  # parsing Qt is most of what such a test file costs (see orvia_test_assign_qt_pch).
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
  add_executable(orvia_test_qt_pch ${CMAKE_BINARY_DIR}/orvia_test_pch.cpp)
  target_link_libraries(orvia_test_qt_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads
                                                  Qt6::Widgets)
  orvia_test_compile_options(orvia_test_qt_pch)
  target_include_directories(orvia_test_qt_pch PRIVATE ${CMAKE_SOURCE_DIR})
  target_precompile_headers(orvia_test_qt_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> ${ORVIA_STD_HEADERS} [["cmake/test_qt_pch.h"]])
  set_property(TARGET orvia_test_qt_pch PROPERTY ORVIA_INSTALL OFF)
endfunction()

# Called at the end of the top-level CMakeLists.txt: the tests whose files include Qt take the
# precompiled headers with Qt's widgets where the compiler accepts them, that is where the test
# links Qt's widgets (the same module macros) and nothing it uses switches Qt's keywords off.
function(orvia_test_assign_qt_pch)
  get_property(tests GLOBAL PROPERTY ORVIA_TESTS)
  foreach(test IN LISTS tests)
    get_target_property(qt ${test} ORVIA_TEST_REACHES_QT)
    if(qt)
      orvia_links_qt_widgets(${test} widgets)
      if(widgets)
        set_property(TARGET ${test} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM orvia_test_qt_pch)
        add_dependencies(${test} orvia_test_qt_pch)
      endif()
    endif()
  endforeach()
endfunction()

# orvia_links_qt_widgets(target out): TRUE when the target links Qt6::Widgets, directly or
# through its libraries, and none of them defines QT_NO_KEYWORDS for its users.
function(orvia_links_qt_widgets target out)
  set(pending ${target})
  set(seen)
  set(widgets FALSE)
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt6?::Widgets$")
      set(widgets TRUE)
    endif()
    get_target_property(definitions ${item} INTERFACE_COMPILE_DEFINITIONS)
    if(definitions MATCHES "QT_NO_KEYWORDS")
      set(${out} FALSE PARENT_SCOPE)
      return()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
    endif()
    if(item STREQUAL target)
      get_target_property(links ${item} LINK_LIBRARIES)
    else()
      get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    endif()
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${out} ${widgets} PARENT_SCOPE)
endfunction()

# orvia_sources_reach_qt(sources out [base]): TRUE when a source includes a Qt header, itself or
# through the headers of the tree. Relative sources are taken from base, else the current folder.
function(orvia_sources_reach_qt sources out)
  set(base ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(base ${ARGV2})
  endif()
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE path)
    orvia_reaches_qt(${path} qt)
    if(qt)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# orvia_reaches_qt(file out): whether the file includes a Qt header, itself or through the
# headers of the tree it includes. Remembered per file for the whole configuration.
function(orvia_reaches_qt file out)
  string(MD5 key "${file}")
  get_property(known GLOBAL PROPERTY ORVIA_QT_${key} SET)
  if(known)
    get_property(answer GLOBAL PROPERTY ORVIA_QT_${key})
    set(${out} ${answer} PARENT_SCOPE)
    return()
  endif()
  # Until the answer is known, a header that includes this file again takes it as Qt-free.
  set_property(GLOBAL PROPERTY ORVIA_QT_${key} FALSE)
  set(answer FALSE)
  if(EXISTS ${file} AND NOT IS_DIRECTORY ${file})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    get_filename_component(dir ${file} DIRECTORY)
    foreach(line IN LISTS includes)
      if(line MATCHES "<Q[A-Za-z]+>")
        set(answer TRUE)
        break()
      elseif(line MATCHES "\"([^\"]+)\"")
        set(name ${CMAKE_MATCH_1})
        set(header)
        if(EXISTS ${dir}/${name})
          set(header ${dir}/${name})
        elseif(EXISTS ${CMAKE_SOURCE_DIR}/${name})
          set(header ${CMAKE_SOURCE_DIR}/${name})
        endif()
        if(header)
          cmake_path(NORMAL_PATH header)
          orvia_reaches_qt(${header} qt)
          if(qt)
            set(answer TRUE)
            break()
          endif()
        endif()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY ORVIA_QT_${key} ${answer})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# The standard headers most files include, precompiled with the headers of a target kind.
set(ORVIA_STD_HEADERS <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
    <string> <string_view> <thread> <utility> <vector>)

# orvia_fuzz(name SOURCES ... [DEPS ...] [VALUE symbol=value] [ENVIRONMENT NAME=value ...]
#            CORPUS dir)
# The source defines LLVMFuzzerTestOneInput. Built with clang and ORVIA_FUZZ it is a libFuzzer
# binary (scripts/fuzz runs it); otherwise a plain runner feeds it every file of the seed corpus,
# and that run is an ordinary test. Targets that share a source take it compiled once from
# orvia_fuzz_objects ($<TARGET_OBJECTS:...> in SOURCES); VALUE then gives each target its own
# `extern const int symbol`.
function(orvia_fuzz name)
  if(NOT ORVIA_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "CORPUS;VALUE" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  if(A_VALUE)
    string(REPLACE "=" ";" value ${A_VALUE})
    list(GET value 0 symbol)
    list(GET value 1 number)
    set(value_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_value.cpp)
    file(CONFIGURE OUTPUT ${value_source} CONTENT "extern const int ${symbol} = ${number};\n")
    list(APPEND A_SOURCES ${value_source})
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(ORVIA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(args -runs=0)
  else()
    target_link_libraries(${name} PRIVATE orvia_fuzz_runner)
    set(args)
  endif()
  add_test(NAME ${name}_corpus COMMAND ${name} ${args} ${A_CORPUS})
  set_tests_properties(${name}_corpus PROPERTIES TIMEOUT 300 LABELS fuzz)
  if(A_ENVIRONMENT)
    set_tests_properties(${name}_corpus PROPERTIES ENVIRONMENT "${A_ENVIRONMENT}")
  endif()
endfunction()

# orvia_fuzz_objects(name SOURCES ... [DEPS ...]): a fuzz source compiled once for the targets
# that share it.
function(orvia_fuzz_objects name)
  if(NOT ORVIA_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} OBJECT ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

# orvia_benchmark(name SOURCES ... [DEPS ...]): a Google Benchmark program, never a ctest test.
function(orvia_benchmark name)
  if(NOT ORVIA_BENCHMARKS)
    return()
  endif()
  find_package(benchmark REQUIRED)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# orvia_embed(target symbol file)
# Embeds a file's bytes in the target as `extern const std::span<const unsigned char> symbol`
# (pictures a resource bundle carries). Regenerated when the file changes.
function(orvia_embed target symbol file)
  get_filename_component(path ${file} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
         bytes "${bytes}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT
"// Generated from ${file}.
#include <span>
namespace { const unsigned char data[] = {
${bytes}}; }
extern const std::span<const unsigned char> ${symbol}(data, sizeof data);
")
  target_sources(${target} PRIVATE ${out})
endfunction()

# orvia_embed_art(target prefix dir)
# Embeds the pictures an art script drew into `dir` by the resource ids in their file names:
# bitmapN.bmp, iconN.ico and cursorN.cur become the tables
#   extern const std::span<const BitmapResource> <prefix>Bitmaps;  (and ...Icons, ...Cursors)
# that the target's resource bundle names.
function(orvia_embed_art target prefix dir)
  set(tables "")
  foreach(kind bitmap:bmp:BitmapResource:Bitmaps icon:ico:IconResource:Icons
               cursor:cur:CursorResource:Cursors)
    string(REPLACE ":" ";" parts ${kind})
    list(GET parts 0 stem)
    list(GET parts 1 ext)
    list(GET parts 2 record)
    list(GET parts 3 table)
    file(GLOB files ${dir}/${stem}*.${ext})
    list(SORT files)
    set(decls "")
    set(rows "")
    foreach(file IN LISTS files)
      get_filename_component(name ${file} NAME_WE)
      string(REGEX MATCH "[0-9]+$" id ${name})
      orvia_embed(${target} ${prefix}${stem}${id} ${file})
      string(APPEND decls "extern const std::span<const unsigned char> ${prefix}${stem}${id};\n")
      string(APPEND rows "    {${id}, ${prefix}${stem}${id}},\n")
    endforeach()
    if(rows STREQUAL "")
      string(APPEND tables "extern const std::span<const ${record}> ${prefix}${table}{};\n")
    else()
      string(APPEND tables "${decls}namespace { const ${record} k${table}[] = {\n${rows}}; }\n"
                           "extern const std::span<const ${record}> ${prefix}${table}(k${table});\n")
    endif()
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_art.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT
"// Generated: the pictures of ${dir} by resource id.
#include \"platform/mfc/resources.h\"
#include <span>
${tables}")
  target_sources(${target} PRIVATE ${out})
endfunction()

# orvia_help_book(target table)
# Makes the help book of a topic table (tools/help/make_help_book.py) in the build's program
# folder: the index under the help file's name the table's book record gives and the folder of
# its pages beside it; the installation takes both.
function(orvia_help_book target table)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  get_filename_component(table ${table} ABSOLUTE)
  file(STRINGS ${table} books REGEX "^book\t")
  list(GET books 0 book)
  string(REPLACE "\t" ";" fields "${book}")
  list(GET fields 1 name)
  set(script ${CMAKE_SOURCE_DIR}/tools/help/make_help_book.py)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/${name}
    COMMAND ${Python3_EXECUTABLE} ${script} ${table} ${CMAKE_BINARY_DIR}/bin
    DEPENDS ${table} ${script}
    COMMENT "Making the help book ${name}")
  add_custom_target(${target} ALL DEPENDS ${CMAKE_BINARY_DIR}/bin/${name})
endfunction()
