# Video pane grid.
quillet_add_gtest(paneworks_videopanes_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/videopanes/video_box_test.cpp
  LIBS paneworks Qt5::Test)
