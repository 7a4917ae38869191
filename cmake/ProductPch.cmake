# Precompiled standard headers for the suite's own libraries and programs. Parsing the standard
# headers is most of what a product file's front end costs (about a second a file in the
# sanitizer build), and unity batches still parse them once per batch; one precompiled set serves
# every target compiled with the same code model and visibility, so it is built once per kind of
# target (a few of them), not per target.
#
# A target whose files include Qt's headers and that links Qt's widgets takes a set with the
# Qt headers most such files include too (cmake/product_qt_pch.h, which switches Qt's keyword
# macros off), unless something it uses switches them off on the command line.
#
# A target that makes precompiled headers of its own keeps them; so does a target compiled with
# another optimisation level (cmake/HotCode.cmake), which a precompiled header cannot serve. A
# target that cannot take them is named in ORVIA_PCH_SEPARATE_TARGETS, or in its CMakeLists.txt:
#   set_property(TARGET name PROPERTY ORVIA_PCH OFF)
include_guard(GLOBAL)

set(ORVIA_PCH_SEPARATE_TARGETS)

# Called at the end of the top-level CMakeLists.txt, after every other pass that sets options.
function(orvia_product_pch_all)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  get_property(tests GLOBAL PROPERTY ORVIA_TESTS)
  orvia_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    orvia_product_pch_target(${target} "${tests}")
  endforeach()
endfunction()

function(orvia_product_pch_target target tests)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
     OR target IN_LIST tests OR target IN_LIST ORVIA_PCH_SEPARATE_TARGETS
     OR target MATCHES "^orvia_(test_|test_qt_)?pch")
    return()
  endif()
  get_target_property(enabled ${target} ORVIA_PCH)
  get_target_property(own ${target} PRECOMPILE_HEADERS)
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if((NOT enabled AND NOT enabled MATCHES "NOTFOUND$") OR own OR reused
     OR options MATCHES "(^|;)-O[0-9sgz]")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  if(NOT sources MATCHES "\\.cpp(;|$)")
    return()
  endif()

  # The kind of target: what the compiler checks when it takes a precompiled header.
  get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
  get_target_property(inlines ${target} VISIBILITY_INLINES_HIDDEN)
  if(NOT visibility)
    set(visibility default)
  endif()
  if(inlines)
    set(inlines _inlines)
  else()
    set(inlines)
  endif()
  if(type STREQUAL "EXECUTABLE")
    # Programs are compiled as position-independent code, as the libraries are (and as the
    # programs that link Qt already were: Qt asks for it), so that one set serves both.
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  set(qt)
  get_target_property(source_dir ${target} SOURCE_DIR)
  orvia_sources_reach_qt("${sources}" reaches ${source_dir})
  if(reaches)
    orvia_links_qt_widgets(${target} widgets)
    if(widgets)
      set(qt _qt)
    endif()
  endif()
  set(owner orvia_pch_${visibility}${inlines}${qt})
  if(NOT TARGET ${owner})
    orvia_product_pch_owner(${owner} ${visibility} "${inlines}" "${qt}")
  endif()
  set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${owner})
  add_dependencies(${target} ${owner})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# A target of its own compiles the headers, with the options of the targets that reuse them.
function(orvia_product_pch_owner owner visibility inlines qt)
  add_library(${owner} STATIC ${ORVIA_EMPTY_SOURCE})
  set_target_properties(${owner} PROPERTIES EXCLUDE_FROM_ALL ON)
  if(NOT visibility STREQUAL "default")
    set_target_properties(${owner} PROPERTIES CXX_VISIBILITY_PRESET ${visibility})
  endif()
  if(inlines)
    set_target_properties(${owner} PROPERTIES VISIBILITY_INLINES_HIDDEN ON)
  endif()
  if(qt)
    target_link_libraries(${owner} PRIVATE Qt6::Widgets)
    target_include_directories(${owner} PRIVATE ${CMAKE_SOURCE_DIR})
    target_precompile_headers(${owner} PRIVATE ${ORVIA_STD_HEADERS} [["cmake/product_qt_pch.h"]])
  else()
    target_precompile_headers(${owner} PRIVATE ${ORVIA_STD_HEADERS})
  endif()
endfunction()
