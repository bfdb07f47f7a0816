# ONVIF client: each test group in onvif/ adds itself in a *.cmake file of its own.
#
# Not in the ThreadSanitizer tree: every ONVIF request goes through Qt Network,
# whose HTTP thread (and the D-Bus thread its network-configuration watch
# starts) hands data to and from the caller under Qt's own futex locks, which
# TSan does not see in Debian's uninstrumented Qt. It reports dozens of races
# inside Qt on every request, which would hide any of ours. The ONVIF tests run
# in the ASan and normal trees.
if(QUILLET_TSAN)
  return()
endif()
file(GLOB CAMWIRE_ONVIF_TEST_GROUPS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/onvif/*.cmake)
list(SORT CAMWIRE_ONVIF_TEST_GROUPS)
foreach(group IN LISTS CAMWIRE_ONVIF_TEST_GROUPS)
  include(${group})
endforeach()
