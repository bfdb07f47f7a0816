# Form widgets: IPv4 editor, toggle switch, check-box header.
quillet_add_gtest(paneworks_formwidgets_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formwidgets/ip_address_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formwidgets/toggle_switch_test.cpp
  LIBS paneworks Qt5::Test)
