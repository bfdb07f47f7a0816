# Video widgets: layout rules, banner, painting, overlays, zoom and the
# renderer children offscreen; the live widget against the scripted device
# and the loopback RTSP server.
quillet_add_gtest(framesmith_widgets_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/widgets_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets_banner_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets_base_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets_renderer_test.cpp
    ${FRAMESMITH_TEST_SUPPORT_DIR}/widgets_sanitizer_options.cpp
  LIBS framesmith Qt5::Widgets Qt5::Test
  TIMEOUT 120)
target_include_directories(framesmith_widgets_test PRIVATE ${FRAMESMITH_TEST_SUPPORT_DIR})

if(TARGET fake_netdevice AND TARGET rtsp_test_server)
  quillet_add_gtest(framesmith_live_widget_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/widgets_live_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/widgets_rtsp_test.cpp
      ${FRAMESMITH_TEST_SUPPORT_DIR}/widgets_sanitizer_options.cpp
    LIBS framesmith fake_netdevice rtsp_test_server Qt5::Widgets Qt5::Test
    TIMEOUT 300)
  target_include_directories(framesmith_live_widget_test PRIVATE ${FRAMESMITH_TEST_SUPPORT_DIR})
endif()

# The library's release with a live widget still showing a stream, each case
# in a child process under a watchdog.
if(TARGET fake_netdevice)
  quillet_add_gtest(framesmith_release_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/widgets_release_test.cpp
      ${FRAMESMITH_TEST_SUPPORT_DIR}/widgets_sanitizer_options.cpp
    LIBS framesmith fake_netdevice Qt5::Widgets Qt5::Test
    TIMEOUT 300)
  target_include_directories(framesmith_release_test PRIVATE ${FRAMESMITH_TEST_SUPPORT_DIR})
endif()
