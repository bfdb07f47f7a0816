# Video pane grid.
quillet_add_gtest(paneworks_videopanes_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_main/gui_gtest_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/videopanes/video_box_test.cpp
  LIBS paneworks Qt5::Test)
