# What `cmake --install` puts into a program folder: every program and module of the suite (not
# the tests, benchmarks, fuzz targets or their helpers) and the data files the build writes
# beside them, side by side as the build keeps them. Found from the targets themselves, so a new
# deliverable needs no install rule of its own; a program the build only runs for itself (the
# precompiled headers' owners, a generator of data files) says so:
#   set_property(TARGET name PROPERTY ORVIA_INSTALL OFF)
include_guard(GLOBAL)

function(orvia_install_deliverables)
  orvia_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(deliverables)
  set(data)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    get_target_property(optional ${t} EXCLUDE_FROM_ALL)
    if(type STREQUAL "UTILITY" AND NOT optional AND NOT rel MATCHES "(^|/)(tests|bench|fuzz|testing)(/|$)")
      list(APPEND data ${t}) # writes data files into the build's program folder
    endif()
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    get_target_property(install ${t} ORVIA_INSTALL)
    if(NOT install AND NOT install MATCHES "NOTFOUND$")
      continue()
    endif()
    if(rel MATCHES "(^|/)(tests|bench|fuzz|testing)(/|$)" OR t MATCHES "_(fuzz|test|tests|bench)$")
      continue()
    endif()
    list(APPEND deliverables ${t})
  endforeach()
  install(TARGETS ${deliverables} RUNTIME DESTINATION . LIBRARY DESTINATION .)
  # Everything the installation takes from the build, for the tests that install the build
  # (tools/install/testing): they depend on it.
  add_custom_target(orvia_installation)
  add_dependencies(orvia_installation ${deliverables} ${data})
  # Model data, the programs' layout files and the help books' indexes, written into the build's
  # program folder, and the folders there whole (the models, the help books' pages).
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" bin "${CMAKE_BINARY_DIR}/bin/")
  install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/ DESTINATION .
          FILES_MATCHING PATTERN "*.ndf" PATTERN "*.INI" PATTERN "*.ini" PATTERN "*.chm"
          PATTERN "*.hlp" PATTERN "*.HLP" REGEX "^${bin}[^/]+/")
endfunction()
