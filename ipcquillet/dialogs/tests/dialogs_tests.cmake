# Tests of the log-in, settings and IP address plan dialogs and of the text
# validators, offscreen, with the program's test environment.
quillet_add_gtest(ipcquillet_dialogs_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/support/app_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/validators_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/login_dialogs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sys_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ip_address_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/show_in_folder_test.cpp
  LIBS ipcquillet_core Qt5::Test Qt5::DBus)
target_include_directories(ipcquillet_dialogs_test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../../tests/support)
