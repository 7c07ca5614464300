# korvaden_add_library(NAME SOURCES ... DEPENDS ...)
# A library for one folder of the tree; its headers are included as "folder/File.h"
# from the repository root.
function(korvaden_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# korvaden_add_test(NAME SOURCES ... DEPENDS ...)
# One GoogleTest executable per tested folder. Tests run with the offscreen Qt platform,
# a private KORVADEN_HOME and the fixtures folder in KORVADEN_FIXTURES.
function(korvaden_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(KORVADEN_ASAN)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/SanitizerDefaults.cpp)
  endif()
  target_compile_definitions(${name} PRIVATE
    KORVADEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KORVADEN_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVADEN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
