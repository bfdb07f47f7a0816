# SDK start-up, search merging and callback routing.
quillet_add_gtest(camwire_knetsdk_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sdk/search_cache_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sdk/search_recall_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sdk/sdk_startup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sdk/sdk_routing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sdk/sdk_library_log_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sdk/sdk_fake_device.h
    ${CMAKE_CURRENT_LIST_DIR}/sdk/sdk_test_support.h
  LIBS camwire Qt5::Core)

# The SDK on the real libraries against fake cameras in a peer namespace.
if(TARGET fake_tavo_lan AND TARGET fake_ldrp AND TARGET netns_gtest_main)
  quillet_add_gtest(camwire_knetsdk_netns_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/sdk/sdk_netns_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/sdk/sdk_test_support.h
    LIBS camwire fake_tavo_lan fake_ldrp netns_gtest_main Qt5::Core
    ROOT
    TIMEOUT 60)
endif()
