# Build helpers shared by every folder.
#
# Two configurations use one tree:
#   windows - cross-compiled with mingw-w64; tests run under Wine.
#   native  - the host compiler builds only the portable libraries
#             (no Windows header) and their tests, with sanitizers.

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(TARVEL_WINDOWS ON)
else()
  set(TARVEL_WINDOWS OFF)
endif()

# Where scripts/build-deps.sh installs; both honour the environment variable.
if(DEFINED ENV{TARVEL_DEPS_PREFIX})
  set(deps_prefix "$ENV{TARVEL_DEPS_PREFIX}")
else()
  set(deps_prefix "$ENV{HOME}/.cache/tarvel/deps-mingw64")
endif()
set(TARVEL_DEPS_PREFIX "${deps_prefix}" CACHE PATH
    "Prefix of the cross-built third-party libraries")

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(TARVEL_WINDOWS)
  enable_language(RC)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Sections on page boundaries in the file as in memory: Wine maps such an
  # image and reads only the pages used; with the default 512-byte file
  # alignment it reads the whole file, debug information and all, at every
  # start.
  add_link_options(-Wl,--file-alignment,0x1000)
  set(TARVEL_TEST_COMPILE_OPTIONS -O1 -g0)
else()
  option(TARVEL_SANITIZE "Build native code with address and undefined-behaviour sanitizers" ON)
  if(TARVEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

# Imported targets for the static libraries that scripts/build-deps.sh puts
# in TARVEL_DEPS_PREFIX: tarvel::z, tarvel::png, tarvel::jpeg,
# tarvel::freetype and tarvel::gd. Each carries its include folders and the
# libraries it depends on, so linking tarvel::gd alone brings in the rest in
# static order.
function(tarvel_import_dep name file)
  cmake_parse_arguments(D "" "" "INCLUDES;DEFINES;DEPENDS" ${ARGN})
  set(lib ${TARVEL_DEPS_PREFIX}/lib/${file})
  if(NOT EXISTS ${lib})
    message(FATAL_ERROR "${lib} missing: run scripts/build-deps.sh")
  endif()
  set(includes ${TARVEL_DEPS_PREFIX}/include ${D_INCLUDES})
  add_library(tarvel::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(tarvel::${name} PROPERTIES
    IMPORTED_LOCATION ${lib}
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_COMPILE_DEFINITIONS "${D_DEFINES}"
    INTERFACE_LINK_LIBRARIES "${D_DEPENDS}")
endfunction()

if(TARVEL_WINDOWS)
  tarvel_import_dep(z libz.a)
  tarvel_import_dep(png libpng16.a DEPENDS tarvel::z)
  tarvel_import_dep(jpeg libjpeg.a)
  tarvel_import_dep(freetype libfreetype.a
    INCLUDES ${TARVEL_DEPS_PREFIX}/include/freetype2 DEPENDS tarvel::z)
  # Without NONDLL, gd.h declares its functions dllimport.
  tarvel_import_dep(gd libgd.a DEFINES BGDWIN32 NONDLL
    DEPENDS tarvel::freetype tarvel::png tarvel::jpeg tarvel::z)
endif()

function(tarvel_add_googletest)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    if(TARVEL_WINDOWS)
      foreach(target gtest gtest_main gmock gmock_main)
        target_compile_options(${target} PRIVATE ${TARVEL_TEST_COMPILE_OPTIONS})
      endforeach()
    endif()
  else()
    message(FATAL_ERROR "googletest sources missing: run scripts/setup.sh")
  endif()
endfunction()

# Under scripts/test.sh every Windows test runs on a desk of its own (a Wine
# prefix, server and display that no other test uses meanwhile: see
# scripts/desk.sh), which CTest hands out; a test declared without
# tarvel_test takes one with ${TARVEL_DESK} among its properties.
set(TARVEL_DESK RESOURCE_GROUPS desk:1)

# tarvel_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s])
# One test executable is one CTest test; under the windows configuration it
# runs through the Wine wrapper on a desk of its own.
function(tarvel_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if("DISPLAY_INPUT" IN_LIST ARGN)
    message(FATAL_ERROR "tarvel_test(${name}): DISPLAY_INPUT is gone: every Windows test has a display, "
      "Wine server and prefix of its own while it runs (README, tests)")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  # How long the tests wait (TestWaits.h), for every test.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/classlib/testing)
  if(TARVEL_WINDOWS)
    target_link_options(${name} PRIVATE -mconsole)
    # The test's own code needs neither speed nor a debugger's symbols, and
    # compiles faster without them; the code under test keeps its flags.
    target_compile_options(${name} PRIVATE ${TARVEL_TEST_COMPILE_OPTIONS})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(TARVEL_WINDOWS)
    # Every Windows test program reports a crash or a hang with its stacks
    # (classlib/testing/CrashReport.cpp), and its wrapper fails a program
    # that ends before googletest's closing line.
    if(NOT TARGET tarvel_crash_report)
      add_library(tarvel_crash_report OBJECT ${PROJECT_SOURCE_DIR}/classlib/testing/CrashReport.cpp)
      target_link_libraries(tarvel_crash_report PRIVATE GTest::gtest)
      target_compile_options(tarvel_crash_report PRIVATE ${TARVEL_TEST_COMPILE_OPTIONS})
    endif()
    target_link_libraries(${name} PRIVATE tarvel_crash_report)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-test ${T_TIMEOUT} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ${TARVEL_DESK})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "TARVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};TARVEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# tarvel_test_split(<name> <googletest filter>...)
# A Windows test program whose cases take minutes runs as several tests at
# once, each on a desk of its own and with the program's limit: <name> runs
# the cases the first filter names, <name>_2, <name>_3 ... those of the next
# ones, and <name>_rest the others.
function(tarvel_test_split name first)
  get_test_property(${name} ENVIRONMENT environment)
  get_test_property(${name} TIMEOUT timeout)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=${first}")
  set(all ${first})
  set(n 1)
  foreach(filter ${ARGN} "")
    math(EXPR n "${n} + 1")
    if(filter STREQUAL "")
      set(part ${name}_rest)
      set(filter "-${all}")
    else()
      set(part ${name}_${n})
      string(APPEND all ":${filter}")
    endif()
    add_test(NAME ${part} COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-test ${timeout} $<TARGET_FILE:${name}>)
    set_tests_properties(${part} PROPERTIES TIMEOUT ${timeout} ${TARVEL_DESK}
      ENVIRONMENT "${environment};GTEST_FILTER=${filter}")
  endforeach()
endfunction()

# tarvel_fuzzer(<name> SOURCES ... [LIBS ...])
# A libFuzzer target, built only natively with clang and its libFuzzer
# (configure with CXX=clang++); the seeds of each entry point replay as an
# ordinary test everywhere.
option(TARVEL_FUZZ "Build the libFuzzer targets when clang's libFuzzer is available" ON)
if(TARVEL_FUZZ AND NOT TARVEL_WINDOWS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
  check_cxx_source_compiles("#include <cstddef>
#include <cstdint>
extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }" TARVEL_HAVE_LIBFUZZER)
  unset(CMAKE_REQUIRED_FLAGS)
endif()
# TARVEL_FUZZ_COVERAGE (scripts/fuzz.sh turns it on in its own build
# folder): every library is built with libFuzzer's coverage, so the fuzzers
# are guided by the code they test and not only by their entry points.
option(TARVEL_FUZZ_COVERAGE "Instrument every library for libFuzzer (fuzzing builds only)" OFF)
if(TARVEL_FUZZ_COVERAGE AND TARVEL_HAVE_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
#
# Every fuzzer is listed, whether it builds or not, with its seed folders
# and the targets that make seeds at build time (SEED_TARGETS), in
# <build>/fuzzers.txt: one line "name|folder|seed folders|seed targets|
# sources" per fuzzer, read by scripts/fuzz.sh and scripts/check-fuzzers.
function(tarvel_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;SEEDS;SEED_TARGETS" ${ARGN})
  if(NOT F_SEEDS)
    message(FATAL_ERROR "tarvel_fuzzer(${name}): no SEEDS")
  endif()
  set(sources)
  foreach(source ${F_SOURCES})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE source)
    list(APPEND sources ${source})
  endforeach()
  list(JOIN F_SEEDS " " seeds)
  list(JOIN F_SEED_TARGETS " " seed_targets)
  list(JOIN sources " " sources)
  set_property(GLOBAL APPEND PROPERTY TARVEL_FUZZERS
    "${name}|${CMAKE_CURRENT_BINARY_DIR}|${seeds}|${seed_targets}|${sources}")
  if(NOT TARVEL_HAVE_LIBFUZZER)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# tarvel_fuzz_entry(<fuzzer> SOURCE <entry.cpp> SEEDS <folder> [LIBS ...]
#                   [BUILT_SEEDS <folder>... SEED_TARGETS <target>...])
# One fuzz entry point: its seed folder (seeds made by tools, and past
# crashes kept there) replays as the test <fuzzer>_seeds in both
# configurations; with clang's libFuzzer the entry also builds as <fuzzer>,
# which also starts from the seeds that the SEED_TARGETS make at build time.
function(tarvel_fuzz_entry name)
  cmake_parse_arguments(F "" "SOURCE;SEEDS" "LIBS;BUILT_SEEDS;SEED_TARGETS" ${ARGN})
  tarvel_test(${name}_seeds SOURCES ${F_SOURCE} ${PROJECT_SOURCE_DIR}/classlib/testing/FuzzSeedReplayTest.cpp
    LIBS ${F_LIBS} testsupport TIMEOUT 120)
  target_compile_definitions(${name}_seeds PRIVATE FUZZ_SEEDS_DIR="${F_SEEDS}")
  tarvel_fuzzer(${name} SOURCES ${F_SOURCE} LIBS ${F_LIBS} SEEDS ${F_SEEDS} ${F_BUILT_SEEDS}
    SEED_TARGETS ${F_SEED_TARGETS})
endfunction()

# Writes the list of the fuzzers (see tarvel_fuzzer); called once every
# folder is read.
function(tarvel_write_fuzzer_list)
  get_property(fuzzers GLOBAL PROPERTY TARVEL_FUZZERS)
  list(JOIN fuzzers "\n" text)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/fuzzers.txt CONTENT "${text}\n" @ONLY)
endfunction()
