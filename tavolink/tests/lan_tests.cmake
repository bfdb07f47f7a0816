# LAN service: transports, adapter changes, search and LAN requests, all
# inside network namespaces the tests make.
if(TARGET fake_tavo_lan AND TARGET netns_gtest_main)
  quillet_add_gtest(tavolink_lan_test
    SOURCES
      lan/lan_test_support.cpp
      lan/lan_service_test.cpp
      lan/lan_search_test.cpp
      lan/lan_request_test.cpp
      lan/lan_adapter_test.cpp
      lan/lan_dispatch_test.cpp
      lan/lan_burst_test.cpp
    LIBS tavolink_internal fake_tavo_lan netns_gtest_main quillet_wait
    ROOT
    TIMEOUT 180
    COST 5)
endif()
