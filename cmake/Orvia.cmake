# Helpers to declare the suite's deliverables, their tests, fuzz targets and benchmarks.
include_guard(GLOBAL)

find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, in name
# order, so a new deliverable needs no edit of a shared file.
function(orvia_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt
       AND NOT child STREQUAL "tests")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# orvia_library(name SHARED|STATIC SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...]
#               [INCLUDE dir] [EXPORT_ALL])
# The folder of the CMakeLists.txt is the public include folder unless INCLUDE names another.
# A shared library exports only what its sources mark (ORVIA_EXPORT), unless EXPORT_ALL: the
# platform layer exports everything.
function(orvia_library name kind)
  cmake_parse_arguments(A "EXPORT_ALL" "INCLUDE" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES})
  if(A_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_INCLUDE})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  if(kind STREQUAL "SHARED" AND NOT A_EXPORT_ALL)
    # Exported functions are named in the sources; nothing else leaks out of a module.
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
  endif()
endfunction()

# orvia_program(name SOURCES ... [DEPS ...])
function(orvia_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
  endif()
endfunction()

# orvia_test(name SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT s])
# A GoogleTest executable registered with ctest. Every test gets a private sysroot through
# ORVIA_TEST_TMP, so tests never touch the real machine and can run in parallel.
function(orvia_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock
                                        orvia_test_main Threads::Threads)
  if(ORVIA_SANITIZE)
    # Test code is mostly GoogleTest macros: unoptimised it compiles twice as fast, and the
    # product code it calls keeps its own optimisation and instrumentation.
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVIA_BIN=${CMAKE_BINARY_DIR}/bin;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1"
    LABELS "${A_LABELS}")
endfunction()

# orvia_fuzz(name SOURCES ... [DEPS ...] CORPUS dir)
# The source defines LLVMFuzzerTestOneInput. Built with clang and ORVIA_FUZZ it is a libFuzzer
# binary (scripts/fuzz runs it); otherwise a plain runner feeds it every file of the seed corpus,
# and that run is an ordinary test.
function(orvia_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(ORVIA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(args -runs=0)
  else()
    target_link_libraries(${name} PRIVATE orvia_fuzz_runner)
    set(args)
  endif()
  add_test(NAME ${name}_corpus COMMAND ${name} ${args} ${A_CORPUS})
  set_tests_properties(${name}_corpus PROPERTIES TIMEOUT 300 LABELS fuzz)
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
