# Tests of the program's look: what the style sheet draws for enabled,
# disabled and ticked states, and the layout of the windows and dialogs at
# their default sizes in English and Chinese (offscreen, the program's style
# sheet, font and catalogues).
quillet_add_gtest(ipcquillet_look_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/support/app_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/look_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/look_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/style_states_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_layout_test.cpp
  LIBS ipcquillet_core fake_netdevice Qt5::Test)
target_include_directories(ipcquillet_look_test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../../tests/support)
