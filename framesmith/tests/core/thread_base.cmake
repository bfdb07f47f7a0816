# Stream thread base, thread sets and their manager, decoder wrapper and the
# AAC conversion.
quillet_add_gtest(framesmith_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/abstract_video_thread_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/media_codec_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/aac_conversion_test.cpp
  LIBS framesmith fake_netdevice Qt5::Core Qt5::Gui)
target_include_directories(framesmith_core_test PRIVATE ${FRAMESMITH_TEST_SUPPORT_DIR})
