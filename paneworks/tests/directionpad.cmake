# Direction pads (four and eight directions).
quillet_add_gtest(paneworks_directionpad_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/directionpad/gauge_cloud_test.cpp
  LIBS paneworks Qt5::Test)
