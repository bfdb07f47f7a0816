# Tests of the Other Parameters dialog and of the GB28181, User and System
# Information pages, offscreen, with the program's test environment.
quillet_add_gtest(ipcquillet_params_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/support/app_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/other_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gb28181_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/account_system_pages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/translations_test.cpp
  LIBS ipcquillet_core Qt5::Test)
target_include_directories(ipcquillet_params_test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../../tests/support
  ${CMAKE_CURRENT_LIST_DIR}/../../dialogs/tests)
# The example workbook the build writes beside the program.
target_compile_definitions(ipcquillet_params_test PRIVATE
  GB28181_EXAMPLE_WORKBOOK="$<TARGET_FILE_DIR:ipcquillet>/gb28181/Example.xlsx")
add_dependencies(ipcquillet_params_test gb28181_example_workbook)
