# A few smoke tests where the window system matters, on a private Xvfb
# display (skipped with a message when Xvfb is missing).
add_executable(paneworks_xvfb_smoke_test
  ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.h
  ${CMAKE_CURRENT_LIST_DIR}/xvfb/xvfb_smoke_test.cpp)
target_include_directories(paneworks_xvfb_smoke_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gui_env)
target_link_libraries(paneworks_xvfb_smoke_test PRIVATE paneworks Qt5::Test GTest::gtest GTest::gtest_main
  Threads::Threads)
quillet_warnings(paneworks_xvfb_smoke_test)
add_test(NAME paneworks_xvfb_smoke
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/xvfb/run_under_xvfb.sh $<TARGET_FILE:paneworks_xvfb_smoke_test>)
set_tests_properties(paneworks_xvfb_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS xvfb)
