# ONVIF event subscription and pulling against a fake camera on loopback.
if(NOT TARGET fake_onvif)
  return()
endif()
quillet_add_gtest(camwire_onvif_events_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ops_test_support.h
    ${CMAKE_CURRENT_LIST_DIR}/events_subscription_test.cpp
  LIBS camwire fake_onvif Qt5::Core Qt5::Gui Qt5::Network Qt5::Test
  TIMEOUT 120)
target_include_directories(camwire_onvif_events_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
