# Time bar plot and calendar.
quillet_add_gtest(paneworks_timebar_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/timebar/time_bar_plot_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/timebar/kcalendar_widget_test.cpp
  LIBS paneworks Qt5::Test)
