# The MERC device through the real MERC client library against the fake MERC
# device on loopback.
if(TARGET fake_merc AND TARGET merc)
  quillet_add_gtest(camwire_merc_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/merc/merc_device_fixture.h
      ${CMAKE_CURRENT_LIST_DIR}/merc/merc_connect_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/merc/merc_session_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/merc/merc_operations_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/merc/merc_media_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/merc/merc_vod_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/merc/merc_vod_query_test.cpp
    LIBS camwire fake_merc quillet_merc_sdk quillet_wait Qt5::Core)
endif()
