# Tests of the setup worker's device commands against scripted cameras behind
# KNetDevice, and of the GB28181 batch against workbooks made by openpyxl.
quillet_add_gtest(ipcquillet_setup_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/setup_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/setup_test_support.h
    ${CMAKE_CURRENT_LIST_DIR}/setup_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/setup_worker_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gb28181_batch_test.cpp
  LIBS ipcquillet_core fake_netdevice_setup plat_xlsx_test_support quillet_installed_tool)
