# The audio worker: levels, talk-back against the scripted device, playback
# with or without an audio device.
if(TARGET fake_netdevice)
  quillet_add_gtest(framesmith_audio_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp
    LIBS framesmith fake_netdevice Qt5::Core Qt5::Multimedia Qt5::Test)
  target_include_directories(framesmith_audio_test PRIVATE ${FRAMESMITH_TEST_SUPPORT_DIR})
endif()
