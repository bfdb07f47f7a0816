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
    ${CMAKE_CURRENT_LIST_DIR}/command_args_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/daemon_worker_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/search_worker_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/netsdk_worker_test.cpp
  LIBS ipcquillet_core fake_netdevice_workers quillet_wait Qt5::Test)
set_target_properties(ipcquillet_workers_test PROPERTIES AUTOMOC ON)

# End to end on the real device library against fake cameras in a network
# namespace the test makes. The workers wired as the program wires them serve
# the end-to-end tests of the upgrade and preview folders too.
if(TARGET tavo_netns_fleet AND TARGET netns_gtest_main)
  add_library(ipcquillet_live_workers STATIC
    ${CMAKE_CURRENT_LIST_DIR}/live_workers.h
    ${CMAKE_CURRENT_LIST_DIR}/live_workers.cpp)
  target_include_directories(ipcquillet_live_workers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(ipcquillet_live_workers PUBLIC ipcquillet_core)
  quillet_warnings(ipcquillet_live_workers)

  quillet_add_gtest(ipcquillet_workers_netns_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/workers_netns_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/workers_test_support.h
      ${CMAKE_CURRENT_LIST_DIR}/workers_test_support.cpp
    LIBS ipcquillet_live_workers fake_netdevice_workers tavo_netns_fleet netns_gtest_main quillet_wait Qt5::Test
    ROOT
    TIMEOUT 90)
endif()
