# Message box, tip boxes, splash and loading ring, raised directly and
# through QUIHelper.
quillet_add_gtest(paneworks_popups_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.h
    ${CMAKE_CURRENT_LIST_DIR}/popups/message_box_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/popups/tip_boxes_test.cpp
  LIBS paneworks Qt5::Test)
target_include_directories(paneworks_popups_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gui_env)
