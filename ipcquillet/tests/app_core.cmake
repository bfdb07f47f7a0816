# The program's start-up pieces in one process each: settings files, the
# password database and its protection, account settings, the start/stop
# list and AppInit's own steps. Offscreen, with a temporary application folder
# and home.
set(IPCQUILLET_TEST_ENV ${CMAKE_CURRENT_LIST_DIR}/support/app_test_environment.cpp)
quillet_add_gtest(ipcquillet_config_test
  SOURCES ${IPCQUILLET_TEST_ENV} ${CMAKE_CURRENT_LIST_DIR}/support/log_capture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_settings_test.cpp ${CMAKE_CURRENT_LIST_DIR}/settings_file_check_test.cpp
  LIBS ipcquillet_core)
target_include_directories(ipcquillet_config_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
quillet_add_gtest(ipcquillet_db_test
  SOURCES ${IPCQUILLET_TEST_ENV} ${CMAKE_CURRENT_LIST_DIR}/support/log_capture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/password_database_test.cpp
  LIBS ipcquillet_core)
target_include_directories(ipcquillet_db_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
quillet_add_gtest(ipcquillet_app_test
  SOURCES ${IPCQUILLET_TEST_ENV} ${CMAKE_CURRENT_LIST_DIR}/support/log_capture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_init_test.cpp
  LIBS ipcquillet_core)
target_include_directories(ipcquillet_app_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
