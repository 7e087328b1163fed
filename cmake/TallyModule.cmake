# tally_module(<name> SOURCES ... DEPS ...)
#   Builds the static library tally_<name> from the listed sources, with the
#   repository root on the include path, so headers are included as "host/x.h".
function(tally_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  if(M_SOURCES)
    add_library(tally_${name} STATIC ${M_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(tally_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(tally_${name} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(tally_${name} ${scope} ${M_DEPS})
endfunction()

# tally_tests(<name> SOURCES ... DEPS ...)
#   One GoogleTest executable per module, registered with CTest.
function(tally_tests name)
  if(NOT TALLY_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name}_tests ${T_SOURCES})
  target_link_libraries(${name}_tests PRIVATE ${T_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "TALLY_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# tally_program(<name> SOURCES ... DEPS ...)
#   A program of the project: built, installed into bin/, and told the
#   project's version (app/version.h). Its manual is man/<name>.1.
function(tally_program name)
  cmake_parse_arguments(P "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${P_DEPS})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY TALLY_PROGRAMS ${name})
endfunction()
