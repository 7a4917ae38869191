# The test build compiles unoptimised (scripts/test: -O0), which halves its compile time. A few
# libraries are where the tests spend their CPU (pixel loops of the graphics layers, the
# rendering driver, its codecs, pictures and job reader, the test helpers that read pictures
# back): unoptimised and instrumented they run several times slower, so they are compiled at -O1
# there, with the same sanitizers. Test programs keep -O0 (their precompiled headers are made so).
include_guard(GLOBAL)

set(ORVIA_HOT_FOLDERS
    "platform/gdi;platform/ddi;platform/testing;driver/rendercore;driver/drvres64;driver/codecs;driver/tools/jobdump;driver/devpicture64"
    CACHE STRING
    "Folders (relative to the top of the tree) whose libraries an unoptimised sanitizer build compiles at -O1")

# Called once at the end of the top-level CMakeLists.txt, when every target exists.
function(orvia_hot_code_all)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  if(NOT ORVIA_SANITIZE OR NOT ORVIA_HOT_FOLDERS OR NOT "${CMAKE_CXX_FLAGS_${config}}" MATCHES "-O0")
    return()
  endif()
  get_property(tests GLOBAL PROPERTY ORVIA_TESTS)
  foreach(folder IN LISTS ORVIA_HOT_FOLDERS)
    orvia_collect_targets(${CMAKE_SOURCE_DIR}/${folder} targets)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(dir ${target} SOURCE_DIR)
      # A folder's tests and benchmarks stay as every test is built.
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
         AND NOT target IN_LIST tests AND NOT dir MATCHES "/(tests|bench)(/|$)")
        target_compile_options(${target} PRIVATE -O1)
      endif()
    endforeach()
  endforeach()
endfunction()
