# Include order between the layers of the tree, checked by scripts/check-layers.
# Host-only: runs in the native configuration.
if(NOT TARVEL_WINDOWS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME layer_check
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-layers ${PROJECT_SOURCE_DIR})
  add_test(NAME layer_check_selftest
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/tests/test_check_layers.py)
  set_tests_properties(layer_check layer_check_selftest PROPERTIES TIMEOUT 60)
endif()
