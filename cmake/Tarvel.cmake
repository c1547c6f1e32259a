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

set(TARVEL_DEPS_PREFIX "$ENV{HOME}/.cache/tarvel/deps-mingw64" CACHE PATH
    "Prefix of the cross-built third-party libraries")

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(TARVEL_WINDOWS)
  enable_language(RC)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  add_link_options(-static -static-libgcc -static-libstdc++)
else()
  option(TARVEL_SANITIZE "Build native code with address and undefined-behaviour sanitizers" ON)
  if(TARVEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

function(tarvel_add_googletest)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    message(FATAL_ERROR "googletest sources missing: run scripts/setup.sh")
  endif()
endfunction()

# tarvel_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s])
# One test executable is one CTest test; under the windows configuration it
# runs through the Wine wrapper (CMAKE_CROSSCOMPILING_EMULATOR).
function(tarvel_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(TARVEL_WINDOWS)
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "TARVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};TARVEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
