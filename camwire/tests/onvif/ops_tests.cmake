# ONVIF service layer against a fake camera on loopback: device management,
# media, imaging, PTZ, snapshots behind digest authentication, the command
# queue.
if(NOT TARGET fake_onvif)
  return()
endif()
quillet_add_gtest(camwire_onvif_ops_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ops_test_support.h
    ${CMAKE_CURRENT_LIST_DIR}/ops_operations_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ops_devicemgmt_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ops_ptz_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ops_snapshot_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ops_command_thread_test.cpp
  LIBS camwire fake_onvif Qt5::Core Qt5::Gui Qt5::Network Qt5::Test
  TIMEOUT 180)
target_include_directories(camwire_onvif_ops_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
