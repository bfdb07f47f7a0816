# Tests of the device table: model texts and row bookkeeping, the filter and
# sort proxy, the cell delegate and the view's refresh, checks, QR code and
# preview queue, over fake cameras in the device registry (offscreen).
quillet_add_gtest(ipcquillet_devicetable_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/devicetable_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/table_test_support.h
    ${CMAKE_CURRENT_LIST_DIR}/table_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/standard_table_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/proxy_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/address_sort_key_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_table_view_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_table_checks_test.cpp
  LIBS ipcquillet_core fake_netdevice quillet_wait Qt5::Test)
set_target_properties(ipcquillet_devicetable_test PROPERTIES AUTOMOC ON)
