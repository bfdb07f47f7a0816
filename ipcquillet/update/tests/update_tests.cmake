# Tests of the update client and the update dialogs: feed parsing and URL
# rules, signed file:// feeds in a temporary folder (a good package installed
# beside the current program, tampered packages and foreign signatures
# refused), automatic checks, and the progress table of the download dialog.
quillet_add_gtest(ipcquillet_update_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/update_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feed_signer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feed_signer.h
    ${CMAKE_CURRENT_LIST_DIR}/update_feed_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tool_ota_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_dialogs_test.cpp
  LIBS ipcquillet_core quillet_wait Qt5::Test OpenSSL::Crypto
  TIMEOUT 120)

# The update client as the program starts it: AppInit::start with the
# program's version, the feed named by config/update.ini in a temporary
# application folder.
quillet_add_gtest(ipcquillet_update_wiring_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/support/app_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feed_signer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feed_signer.h
    ${CMAKE_CURRENT_LIST_DIR}/update_wiring_test.cpp
  LIBS ipcquillet_core quillet_wait OpenSSL::Crypto
  TIMEOUT 120)
target_include_directories(ipcquillet_update_wiring_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tests/support)
