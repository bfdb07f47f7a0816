# The toolkit's windows in a program that brings its own :/primary/ icons.
set(CMAKE_AUTORCC ON)
quillet_add_gtest(paneworks_app_icons_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.h
    ${CMAKE_CURRENT_LIST_DIR}/app_icons/app_icons_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_icons/resources/app_icons_test.qrc
  LIBS paneworks Qt5::Test)
target_include_directories(paneworks_app_icons_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gui_env)
