# ONVIF client: each test group in onvif/ adds itself in a *.cmake file of its own.
file(GLOB CAMWIRE_ONVIF_TEST_GROUPS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/onvif/*.cmake)
list(SORT CAMWIRE_ONVIF_TEST_GROUPS)
foreach(group IN LISTS CAMWIRE_ONVIF_TEST_GROUPS)
  include(${group})
endforeach()
