# Tests of the device workers: command hub, registry, NetSDK, search and
# daemon workers against scripted devices behind KNetDevice and a scripted
# search source.
quillet_add_gtest(ipcquillet_workers_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/workers_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workers_test_support.h
    ${CMAKE_CURRENT_LIST_DIR}/workers_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_registry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/command_hub_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/daemon_worker_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/search_worker_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netsdk_worker_test.cpp
  LIBS ipcquillet_core fake_netdevice_workers Qt5::Test)
set_target_properties(ipcquillet_workers_test PROPERTIES AUTOMOC ON)
