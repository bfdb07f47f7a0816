# Icon font resource, IconFont and the navigation styling helpers.
quillet_add_gtest(paneworks_iconfont_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/iconfont/icon_font_test.cpp
  LIBS paneworks Qt5::Test)
