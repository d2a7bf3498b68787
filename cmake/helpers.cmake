# ws_add_test(NAME SOURCES src... [LIBS lib...] [LABELS label...])
# One GoogleTest binary; every TEST in it becomes a CTest test.
function(ws_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(WS_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Test names carry their binary's program ("listblast.Expand.Case"), so
  # that `ctest -R listblast` selects one program's tests.
  string(REGEX REPLACE "_tests$" "" prefix ${name})
  gtest_discover_tests(${name}
    TEST_PREFIX "${prefix}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS "${T_LABELS}")
endfunction()

# ws_add_fuzzer(NAME SOURCE src [LIBS lib...]): a libFuzzer target, built only
# in the fuzz preset. Its corpus folder is fuzz/corpus/NAME when it exists.
set(WS_FUZZERS "" CACHE INTERNAL "")
function(ws_add_fuzzer name)
  cmake_parse_arguments(F "" "SOURCE" "LIBS" ${ARGN})
  if(NOT WS_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCE})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  set(WS_FUZZERS ${WS_FUZZERS} ${name} CACHE INTERNAL "")
endfunction()

# ws_add_bench(NAME SOURCES src... [LIBS lib...]): a Google Benchmark binary.
function(ws_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(WS_FUZZ OR WS_SANITIZE)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# ws_program(NAME [SCREENS]): the usual layout of a program folder. engine/*.cpp makes
# NAME_engine (linked with platform), ui/*.cpp makes NAME_ui (with the window
# model), main.cpp makes the program, tests/*.cpp one test binary labelled
# "threads" when LABELS says so. The tests can run the program itself: its
# path is <NAME>_BIN (upper case) and it is built before them. Returns
# nothing; targets that have no sources are not made. SCREENS: the program
# takes --screens DIR; with the desktop built, a test draws every window
# into build/.../screens and fails on text that does not fit its control.
function(ws_program name)
  cmake_parse_arguments(P "SCREENS" "" "LABELS;ENGINE_LIBS" ${ARGN})
  file(GLOB eng CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/engine/*.cpp)
  file(GLOB ui CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  set(libs platform ${P_ENGINE_LIBS})
  if(eng)
    add_library(${name}_engine STATIC ${eng})
    target_link_libraries(${name}_engine PUBLIC platform ${P_ENGINE_LIBS})
    set(libs ${name}_engine)
  endif()
  if(ui)
    add_library(${name}_ui STATIC ${ui})
    target_link_libraries(${name}_ui PUBLIC ${libs} platform_ui)
    set(libs ${name}_ui)
  endif()
  set(${name}_LIBS ${libs} PARENT_SCOPE)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp AND NOT WS_FUZZ)
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE ${libs} platform_app)
  endif()
  if(tests)
    ws_add_test(${name}_tests SOURCES ${tests} LIBS ${libs} testing_support LABELS ${P_LABELS})
  endif()
  if(TARGET ${name}_tests AND TARGET ${name})
    add_dependencies(${name}_tests ${name})
    string(TOUPPER ${name} upper)
    target_compile_definitions(${name}_tests PRIVATE ${upper}_BIN="$<TARGET_FILE:${name}>")
  endif()
  get_property(desktop GLOBAL PROPERTY WS_DESKTOP_BUILT)
  if(P_SCREENS AND desktop AND TARGET ${name})
    add_test(NAME ${name}_screens COMMAND ${name} --screens ${CMAKE_BINARY_DIR}/screens)
    set_tests_properties(${name}_screens PROPERTIES LABELS desktop TIMEOUT 120 ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/platform/ui/lsan.supp")
  endif()
endfunction()
