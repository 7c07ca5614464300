# korvaden_add_library(NAME SOURCES ... DEPENDS ...)
# A library for one folder of the tree; its headers are included as "folder/File.h"
# from the repository root.
function(korvaden_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# korvaden_add_test(NAME SOURCES ... DEPENDS ... [OFFICE_TESTS gtest-pattern])
# One GoogleTest executable per tested folder. Tests run with the offscreen Qt platform,
# a private KORVADEN_HOME and the fixtures folder in KORVADEN_FIXTURES. The tests that
# OFFICE_TESTS names (a GoogleTest filter such as "Suite.*:Other.Test") start LibreOffice:
# they hold the "office" resource lock, so that CTest never starts two office conversions
# at once, whichever executable they belong to.
function(korvaden_add_test name)
  cmake_parse_arguments(ARG "" "OFFICE_TESTS" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(KORVADEN_ASAN)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/SanitizerDefaults.cpp)
  endif()
  target_compile_definitions(${name} PRIVATE
    KORVADEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KORVADEN_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # One variable per property: the discovered tests' properties are set pair by pair, so a
  # value may not hold a list.
  set(environment
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "KORVADEN_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}")
  if(ARG_OFFICE_TESTS)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${ARG_OFFICE_TESTS}"
      PROPERTIES ${environment})
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${ARG_OFFICE_TESTS}"
      PROPERTIES ${environment} RESOURCE_LOCK office)
  else()
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${environment})
  endif()
endfunction()
