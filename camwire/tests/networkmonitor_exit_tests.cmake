# The network monitor and the SDK in a process that ends without a
# QCoreApplication: a helper program runs each case in a child process.
if(NOT TARGET merc_ldrp OR NOT TARGET netns_support)
  return()
endif()
add_executable(camwire_networkmonitor_exit_helper
  ${CMAKE_CURRENT_LIST_DIR}/networkmonitor_exit/networkmonitor_exit_helper.cpp)
target_link_libraries(camwire_networkmonitor_exit_helper PRIVATE camwire merc_ldrp netns_support Qt5::Core)
quillet_warnings(camwire_networkmonitor_exit_helper)

quillet_add_gtest(camwire_networkmonitor_exit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkmonitor_exit/networkmonitor_exit_test.cpp
  LIBS netns_support
  ROOT
  TIMEOUT 120)
target_compile_definitions(camwire_networkmonitor_exit_test
  PRIVATE NETWORKMONITOR_EXIT_HELPER="$<TARGET_FILE:camwire_networkmonitor_exit_helper>")
add_dependencies(camwire_networkmonitor_exit_test camwire_networkmonitor_exit_helper)
