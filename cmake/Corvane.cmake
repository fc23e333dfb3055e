# Shared helpers for the subsystem CMakeLists files.

# corvane_add_test(NAME SOURCES... LIBS lib...)
# A GoogleTest executable whose cases are discovered by CTest when the tests run.
function(corvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/BinDir.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} corvane_testsupport GTest::gtest GTest::gtest_main)
  # Where the sources are (for fixtures kept there), fixed when the test is built.
  target_compile_definitions(${name} PRIVATE CORVANE_SOURCE_FOLDER="${CMAKE_SOURCE_DIR}"
                             CORVANE_DEFAULT_BIN_DIR="${CORVANE_BIN_DIR}")
  include(GoogleTest)
  # One variable only: a list here would be split into separate test properties.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "CORVANE_BIN_DIR=${CORVANE_BIN_DIR}")
endfunction()

# corvane_add_fuzz(NAME SOURCES... LIBS lib... CORPUS dir)
# A fuzz target (LLVMFuzzerTestOneInput). With g++ it is linked with a driver that runs
# every file of the corpus once; the test suite runs it that way.
function(corvane_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/Driver.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_test(NAME fuzz.${name} COMMAND ${name} ${F_CORPUS})
endfunction()
