# Frameless windows (hit test, drags, bands) and the dialog shell.
quillet_add_gtest(paneworks_frameless_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.h
    ${CMAKE_CURRENT_LIST_DIR}/frameless/kframeless_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frameless/quiwidget_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frameless/frameless_widget_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frameless/edge_drag_test.cpp
    # The hand-over to the window manager is internal to the library: built
    # in here to test which edges it names.
    ${PROJECT_SOURCE_DIR}/paneworks/paneworks/frameless/system_drag.cpp
  LIBS paneworks plat_frameless Qt5::Test)
target_include_directories(paneworks_frameless_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gui_env)
