# The C interface: argument checks, lifecycle, registries, the log line.
quillet_add_gtest(codecbox_interface_test
  SOURCES interface_test.cpp registry_test.cpp
  LIBS codecbox_test_support)

# A program of its own: nothing in it may call codecbox_init.
quillet_add_gtest(codecbox_uninitialised_test
  SOURCES uninitialised_test.cpp
  LIBS codecbox_test_support)

quillet_add_gtest(codecbox_log_test
  SOURCES log_test.cpp
  LIBS codecbox_test_support)

# Against the shared library: the fifteen functions are all that is reachable.
quillet_add_gtest(codecbox_exports_test
  SOURCES exports_test.cpp
  LIBS codecbox)

add_test(NAME codecbox_exports_only_interface
  COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:codecbox> "-DALLOWED=codecbox_[a-z0-9_]+" -DCOUNT=15
          -P ${PROJECT_SOURCE_DIR}/tests/support/exports/check_exports.cmake)
