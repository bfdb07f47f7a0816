# ONVIF client core: text functions, reply readers, SOAP builders, HTTP digest,
# the transport against a fake device on loopback, the ONVIF device; and
# WS-Discovery against a fake responder in a private network namespace.
if(NOT TARGET fake_onvif)
  return()
endif()
quillet_add_gtest(camwire_onvif_client_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/onvif_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/onvif_query_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/onvif_soap_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/onvif_request_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/onvif_device_impl_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/onvif_test_app.h
  LIBS camwire fake_onvif Qt5::Core Qt5::Network Qt5::Xml Qt5::Test
  TIMEOUT 120)
target_include_directories(camwire_onvif_client_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

if(TARGET netns_gtest_main)
  quillet_add_gtest(camwire_onvif_discovery_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/onvif_discovery_test.cpp ${CMAKE_CURRENT_LIST_DIR}/onvif_test_app.h
    LIBS camwire fake_onvif netns_gtest_main Qt5::Core Qt5::Network
    ROOT
    TIMEOUT 120)
  target_include_directories(camwire_onvif_discovery_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
