# Shared helpers for the subsystem CMakeLists files.

# Fuzz targets built for libFuzzer: everything is compiled with the fuzzer's coverage
# instrumentation, and the targets link libFuzzer's main in place of fuzz/Driver.cpp.
option(CORVANE_LIBFUZZER "Build the fuzz targets for libFuzzer (clang only)" OFF)
if(CORVANE_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CORVANE_LIBFUZZER needs clang (CC=clang CXX=clang++), not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# corvane_add_test(NAME SOURCES... LIBS lib...)
# A GoogleTest executable whose cases are discovered by CTest when the tests run.
function(corvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/BinDir.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} corvane_testsupport GTest::gtest GTest::gtest_main)
  # The process-wide objects of the highest layer linked, held by each test world. Compiled
  # into the executable itself: from a static library the unreferenced registration would
  # be dropped.
  set(objects 0)
  if("corvane_app" IN_LIST T_LIBS)
    set(objects 4)
  elseif("corvane_ui" IN_LIST T_LIBS OR "corvane_media" IN_LIST T_LIBS)
    set(objects 3)
  elseif("corvane_sync" IN_LIST T_LIBS)
    set(objects 2)
  elseif("corvane_core" IN_LIST T_LIBS OR "corvane_update" IN_LIST T_LIBS)
    set(objects 1)
  endif()
  if(objects GREATER 0)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/WorldObjects.cpp)
    target_compile_definitions(${name} PRIVATE CORVANE_WORLD_OBJECTS=${objects})
  endif()
  # Where the sources are (for fixtures kept there), fixed when the test is built.
  target_compile_definitions(${name} PRIVATE CORVANE_SOURCE_FOLDER="${CMAKE_SOURCE_DIR}"
                             CORVANE_DEFAULT_BIN_DIR="${CORVANE_BIN_DIR}")
  include(GoogleTest)
  # One variable only: a list here would be split into separate test properties.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "CORVANE_BIN_DIR=${CORVANE_BIN_DIR}")
endfunction()

# corvane_add_fuzz(NAME SOURCES... LIBS lib... CORPUS dir)
# A fuzz target (LLVMFuzzerTestOneInput). By default it is linked with fuzz/Driver.cpp, which
# runs every file of the corpus once; the test suite runs it that way. With CORVANE_LIBFUZZER
# (clang only) libFuzzer supplies main instead, and the test runs the corpus once (-runs=0).
function(corvane_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(CORVANE_LIBFUZZER)
    add_executable(${name} ${F_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(run_corpus -runs=0 ${F_CORPUS})
  else()
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/Driver.cpp)
    set(run_corpus ${F_CORPUS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_test(NAME fuzz.${name} COMMAND ${name} ${run_corpus})
endfunction()
