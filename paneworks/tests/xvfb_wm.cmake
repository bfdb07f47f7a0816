# Frameless windows under a window manager: a stand-in on a private Xvfb
# display records the move and resize requests the windows send.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(paneworks_xvfb_wm_test
  ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.h
  ${CMAKE_CURRENT_LIST_DIR}/xvfb/ewmh_stand_in.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xvfb/ewmh_stand_in.h
  ${CMAKE_CURRENT_LIST_DIR}/xvfb/wm_drag_test.cpp)
target_include_directories(paneworks_xvfb_wm_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gui_env)
target_link_libraries(paneworks_xvfb_wm_test PRIVATE paneworks PkgConfig::XCB Qt5::Test GTest::gtest Threads::Threads)
quillet_warnings(paneworks_xvfb_wm_test)
add_test(NAME paneworks_xvfb_wm
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/xvfb/run_under_xvfb.sh $<TARGET_FILE:paneworks_xvfb_wm_test>)
set_tests_properties(paneworks_xvfb_wm PROPERTIES TIMEOUT 120 LABELS xvfb)
