# Tests of the firmware-server client: index parsing, the local store and its
# name checks without a server, and the transfers against vsftpd with TLS on
# 127.0.0.1 (skipped without root; without vsftpd only where the install
# script did not run).
if(TARGET ftps_test_server)
  quillet_add_gtest(ipcquillet_firmware_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/firmware_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/firmware_store_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/firmware_server_test.cpp
    LIBS ipcquillet_core ftps_test_server quillet_installed_tool
    TIMEOUT 120)
endif()
