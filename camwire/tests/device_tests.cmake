# Abstract device, stream slots, device handle and LAN settings path.
quillet_add_gtest(camwire_device_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/device/test_device.h
    ${CMAKE_CURRENT_LIST_DIR}/device/device_abstract_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device/device_frames_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device/device_frames_threads_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device/knet_device_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device/knet_device_factory_test.cpp
  LIBS camwire plat_base Qt5::Core)

# LAN settings path, in a network namespace of the test's own: refusals and
# log forms without a camera, then a fake TAVO camera and a fake LDRP device
# in a peer namespace.
if(TARGET netns_gtest_main AND TARGET fake_tavo_lan AND TARGET fake_ldrp AND TARGET merc_ldrp)
  quillet_add_gtest(camwire_device_lan_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/device/lan_test_support.h
      ${CMAKE_CURRENT_LIST_DIR}/device/lan_settings_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/device/lan_settings_netns_test.cpp
    LIBS camwire fake_tavo_lan fake_ldrp netns_gtest_main Qt5::Core
    ROOT
    TIMEOUT 120)
endif()
