# Tests of the live preview: the PTZ panel's commands, the preview window's
# pictures (inset geometry, swap, three channels, keys, full screen, what it
# shows) and the controller's sequence over fake cameras in the device
# registry (offscreen, painter mode).
quillet_add_gtest(ipcquillet_preview_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/preview_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preview_test_support.h
    ${CMAKE_CURRENT_LIST_DIR}/preview_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_ipc_ptz_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_preview_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preview_controller_test.cpp
  LIBS ipcquillet_core fake_netdevice quillet_wait Qt5::Test)
set_target_properties(ipcquillet_preview_test PROPERTIES AUTOMOC ON)

# End to end on the real device library: simulated TAVO cameras found by the
# search in a network namespace the test makes, previewed on a private Xvfb
# display (skipped without root or Xvfb).
if(TARGET tavo_netns_fleet AND TARGET netns_gtest_main)
  add_executable(ipcquillet_preview_netns_test ${CMAKE_CURRENT_LIST_DIR}/preview_netns_test.cpp)
  target_link_libraries(ipcquillet_preview_netns_test PRIVATE
    ipcquillet_live_workers fake_netdevice tavo_netns_fleet netns_gtest_main quillet_wait Qt5::Test GTest::gtest Threads::Threads)
  quillet_warnings(ipcquillet_preview_netns_test)
  add_test(NAME ipcquillet_preview_netns
    COMMAND ${PROJECT_SOURCE_DIR}/paneworks/tests/xvfb/run_under_xvfb.sh
      $<TARGET_FILE:ipcquillet_preview_netns_test>)
  # Memory errors are checked, leaks not: the X, D-Bus and Mesa libraries keep
  # allocations past exit.
  set_tests_properties(ipcquillet_preview_netns PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
    LABELS "netns;xvfb" ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0")
endif()
