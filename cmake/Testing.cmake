# Helpers every folder uses to declare its tests, fuzz targets and benchmarks.
#
#   vestrel_gtest(NAME SOURCES ... LIBS ... [LABELS ...])   GoogleTest, one ctest entry per test
#   vestrel_qtest(NAME SOURCES ... LIBS ... [LABELS ...] [EACH_FUNCTION])   QtTest, offscreen
#       platform; a connection made by name to a missing signal or slot fails it
#       (cmake/qtest). EACH_FUNCTION: one ctest entry per test function and data row
#       (NAME.function, NAME.function:row), found in the built program when ctest runs, so
#       that a long end-to-end program's cases run side by side and none is left out
#   vestrel_fuzzer(NAME SOURCES ... LIBS ... [CORPUS dir])  libFuzzer target (VESTREL_FUZZ builds only)
#   vestrel_benchmark(NAME SOURCES ... LIBS ...)            benchmark program (not a test)
#
# Every test runs with VESTREL_BIN_DIR pointing at the folder holding stove-sim and
# fxproxy, and with its own empty configuration home.

set(VESTREL_TEST_ENV
  "VESTREL_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
  "VESTREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "QT_QPA_PLATFORM=offscreen")

# Fuzz builds build no tests, but folders may still name a test target (to add a
# dependency or a library): it exists there as an empty library built by nobody.
function(vestrel_test_placeholder name)
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${name}_placeholder.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// placeholder: tests are not built in fuzz builds\n")
  endif()
  add_library(${name} STATIC EXCLUDE_FROM_ALL ${src})
endfunction()

# Aggregate targets, so a build can make only what one kind of run needs:
#   vestrel_unit_tests    every test labelled unit (the sanitizer build runs these)
#   vestrel_fuzz_targets  every libFuzzer target (the fuzz build)
function(vestrel_add_to_aggregate aggregate name)
  if(NOT TARGET ${aggregate})
    add_custom_target(${aggregate})
  endif()
  add_dependencies(${aggregate} ${name})
endfunction()

# Both kinds of test: KIND gtest (GoogleTest, one ctest entry per test) or qtest.
function(vestrel_add_test kind name)
  if(VESTREL_FUZZ)
    vestrel_test_placeholder(${name})
    return()
  endif()
  cmake_parse_arguments(T "EACH_FUNCTION" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  if("unit" IN_LIST T_LABELS)
    vestrel_add_to_aggregate(vestrel_unit_tests ${name})
  endif()

  if(kind STREQUAL "qtest")
    target_link_libraries(${name} PRIVATE Qt6::Test vestrel_connection_guard)
    if(T_EACH_FUNCTION)
      # The program lists its functions and their data rows (-datatags); each becomes a
      # test of its own.
      # Were the program not built, one failing entry says so.
      file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_functions.cmake CONTENT
"set(program [==[$<TARGET_FILE:${name}>]==])
set(base [==[${name}]==])
set(listed \"\")
if(EXISTS \"\${program}\")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND \"\${program}\" -datatags
    OUTPUT_VARIABLE listed ERROR_QUIET RESULT_VARIABLE status TIMEOUT 60)
endif()
string(REGEX MATCHALL \"[^\\n]+\" lines \"\${listed}\")
if(NOT lines)
  add_test(\"\${base}\" \"\${program}\")
endif()
foreach(line IN LISTS lines)
  # \"Class function\", or \"Class function tag\" for each row of a data-driven one
  if(NOT line MATCHES \"^[^ ]+ ([A-Za-z_][A-Za-z0-9_]*)( (.+))?$\")
    continue()
  endif()
  set(f \"\${CMAKE_MATCH_1}\")
  if(CMAKE_MATCH_3)
    set(f \"\${f}:\${CMAKE_MATCH_3}\")
  endif()
  add_test(\"\${base}.\${f}\" \"\${program}\" \"\${f}\")
  set_tests_properties(\"\${base}.\${f}\" PROPERTIES
    LABELS [==[${T_LABELS}]==] TIMEOUT ${T_TIMEOUT} ENVIRONMENT [==[${VESTREL_TEST_ENV}]==])
endforeach()
")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
        ${CMAKE_CURRENT_BINARY_DIR}/${name}_functions.cmake)
      return()
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "${VESTREL_TEST_ENV}")
    return()
  endif()

  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  # Discovered tests get their list-valued properties (labels, environment) from a
  # script ctest runs after discovery: passed through gtest_discover_tests' PROPERTIES
  # a list is flattened, the second label read as a property name and the
  # environment lost.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  set(props ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    LABELS \"${T_LABELS}\"\n"
    "    ENVIRONMENT \"${VESTREL_TEST_ENV}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

function(vestrel_gtest name)
  vestrel_add_test(gtest ${name} ${ARGN})
endfunction()

function(vestrel_qtest name)
  vestrel_add_test(qtest ${name} ${ARGN})
endfunction()

function(vestrel_fuzzer name)
  if(NOT VESTREL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(T_CORPUS)
    # A short run on the committed seeds; scripts/fuzz.sh runs the targets for longer.
    # New inputs go to a folder in the build tree (libFuzzer writes to the first
    # folder it is given), never into the committed seeds.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${name}
      COMMAND ${name} -max_total_time=20 -timeout=10 -rss_limit_mb=2048 ${work} ${T_CORPUS})
  else()
    add_test(NAME ${name} COMMAND ${name} -max_total_time=20 -timeout=10 -rss_limit_mb=2048)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120
    ENVIRONMENT "${VESTREL_TEST_ENV}")
  vestrel_add_to_aggregate(vestrel_fuzz_targets ${name})
endfunction()

function(vestrel_benchmark name)
  if(VESTREL_FUZZ OR NOT VESTREL_BENCH)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
endfunction()
