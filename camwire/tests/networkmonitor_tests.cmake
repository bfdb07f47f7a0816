# Network monitor: adapters appearing and vanishing in a private network
# namespace start and stop merc_ldrp's LAN services on them.
if(NOT TARGET plat_net OR NOT TARGET merc_ldrp)
  return()
endif()
quillet_add_gtest(camwire_networkmonitor_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/networkmonitor_test.cpp
  LIBS camwire merc_ldrp netns_gtest_main quillet_wait Qt5::Core
  ROOT
  TIMEOUT 120)
