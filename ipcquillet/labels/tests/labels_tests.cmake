# Tests of the label designer and label printing: units and the position
# dialog, the printer files (round trip, refused files, failed writes), the
# preview, printing to PDF pages checked with poppler's tools, and the main
# window's label steps through the registered designer.
set(LABELS_TEST_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/../../tests/support)
quillet_add_gtest(ipcquillet_labels_test
  SOURCES
    ${LABELS_TEST_SUPPORT}/app_test_environment.cpp
    ${LABELS_TEST_SUPPORT}/log_capture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/label_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/label_units_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/label_settings_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printer_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/label_print_test.cpp
  LIBS ipcquillet_core Qt5::Test)
target_include_directories(ipcquillet_labels_test PRIVATE ${LABELS_TEST_SUPPORT} ${CMAKE_CURRENT_LIST_DIR})

# The main window's Label Print and Printer Settings with the real designer.
set(LABELS_MAINWINDOW_TESTS ${CMAKE_CURRENT_LIST_DIR}/../../mainwindow/tests)
quillet_add_gtest(ipcquillet_labels_mainwindow_test
  SOURCES
    ${LABELS_TEST_SUPPORT}/app_test_environment.cpp
    ${LABELS_MAINWINDOW_TESTS}/main_window_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/label_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/label_main_window_test.cpp
  LIBS ipcquillet_core fake_netdevice)
target_include_directories(ipcquillet_labels_mainwindow_test PRIVATE
  ${LABELS_TEST_SUPPORT} ${LABELS_MAINWINDOW_TESTS} ${CMAKE_CURRENT_LIST_DIR})
