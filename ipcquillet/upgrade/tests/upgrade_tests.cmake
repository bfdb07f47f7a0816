# Tests of the upgrade worker's step texts and of the upgrade and import
# batches (local and online road) against scripted cameras and files from the
# test file generator; end to end, a batch upgrade of fake TAVO cameras in a
# network namespace of the test's own.
set(IPCQUILLET_SETUP_TEST_SUPPORT
  ${CMAKE_CURRENT_LIST_DIR}/../../setup/tests/setup_test_support.h
  ${CMAKE_CURRENT_LIST_DIR}/../../setup/tests/setup_test_support.cpp)
quillet_add_gtest(ipcquillet_upgrade_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../setup/tests/setup_test_main.cpp
    ${IPCQUILLET_SETUP_TEST_SUPPORT}
    ${CMAKE_CURRENT_LIST_DIR}/upgrade_test_files.h
    ${CMAKE_CURRENT_LIST_DIR}/upgrade_test_files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/upgrade_step_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/upgrade_batch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/online_upgrade_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/online_firmware_client_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/support/log_capture.cpp
  LIBS ipcquillet_core fake_netdevice_setup filegen)
target_include_directories(ipcquillet_upgrade_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../setup/tests
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/support)

if(TARGET tavo_netns_fleet AND TARGET netns_gtest_main)
  quillet_add_gtest(ipcquillet_upgrade_netns_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/upgrade_netns_test.cpp
      ${IPCQUILLET_SETUP_TEST_SUPPORT}
    LIBS ipcquillet_live_workers fake_netdevice_setup tavo_netns_fleet filegen netns_gtest_main
    ROOT
    TIMEOUT 180)
  target_include_directories(ipcquillet_upgrade_netns_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../setup/tests)
endif()
