# Icons on a screen scaled by 2.
quillet_add_gtest(paneworks_hidpi_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.h
    ${CMAKE_CURRENT_LIST_DIR}/hidpi/hidpi_test.cpp
  LIBS paneworks Qt5::Test)
target_include_directories(paneworks_hidpi_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gui_env)
