# The shared library exports its C interface (every TAVO_API function) and
# nothing else.
add_test(NAME tavolink_exports_only_interface
  COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:tavolink> "-DALLOWED=TAVO_[A-Za-z0-9_]+" -DCOUNT=60
          -P ${PROJECT_SOURCE_DIR}/tests/support/exports/check_exports.cmake)
