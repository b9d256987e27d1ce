# Helpers that give every deliverable, test and tool the same shape.

# A deliverable: NAME.so in the driver directory, only its marked entry points exported.
# The code goes into an object library NAME_objects too, so tests and fuzz targets can use the
# internals without widening the library's exports.
function(qpx_driver_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_objects OBJECT ${ARG_SOURCES})
  set_target_properties(${name}_objects PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name}_objects PUBLIC platform_kernel ${ARG_LIBS})
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR})

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PRIVATE platform_kernel ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${QPX_DRIVER_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN/../../../.." INSTALL_RPATH "$ORIGIN/../../../..")
  if(NOT QPX_SANITIZE AND NOT QPX_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  add_dependencies(driver_tree ${name})
endfunction()

# A ctest that fails when the library's dynamic symbol table holds anything but EXPORTS
# (and the loader's export directory, when the library has ordinals or aliases).
# Checked in the plain build only: sanitizer runtimes add type-info symbols of their own.
function(qpx_check_exports name)
  cmake_parse_arguments(ARG "" "" "EXPORTS" ${ARGN})
  if(QPX_SANITIZE)
    return()
  endif()
  string(REPLACE ";" "," expected "${ARG_EXPORTS}")
  add_test(NAME ${name}.exports
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${name}> -DEXPECTED=${expected}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_exports.cmake)
endfunction()

# One GoogleTest executable of an area, run through ctest. NEEDS names the deliverables and
# data targets that must be in the driver directory before the tests run.
function(qpx_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;NEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock platform_kernel ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QPX_DRIVER_DIR="${QPX_DRIVER_DIR}" QPX_SYSTEM_DIR="${QPX_SYSTEM_DIR}"
    QPX_BIN_DIR="${QPX_BIN_DIR}" QPX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()

# A libFuzzer target, built only in the fuzzing tree, with a short run registered in ctest.
# The SEEDS folder (optional) holds starting inputs; the run gets a scratch corpus in the build.
# The short run starts from a fixed seed, so that a test run explores the same inputs every
# time; longer runs by hand, with other seeds, are for hunting.
function(qpx_fuzz name)
  cmake_parse_arguments(ARG "" "SEEDS;SECONDS" "SOURCES;LIBS;NEEDS" ${ARGN})
  if(NOT QPX_FUZZ)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE platform_kernel ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE QPX_DRIVER_DIR="${QPX_DRIVER_DIR}")
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  set(seed_args)
  if(ARG_SEEDS)
    set(seed_args ${ARG_SEEDS})
  endif()
  add_test(NAME fuzz.${name}
    COMMAND ${name} -seed=1 -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 -timeout=10
            ${corpus} ${seed_args})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# A Google Benchmark executable of an area (not built in the sanitizer tree).
function(qpx_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;NEEDS" ${ARGN})
  if(NOT QPX_BENCH OR QPX_SANITIZE)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark platform_kernel ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE QPX_DRIVER_DIR="${QPX_DRIVER_DIR}")
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
endfunction()
