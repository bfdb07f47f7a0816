# Device live threads, thread sets and the manager against the scripted
# device, fed with ffmpeg-made clips.
if(TARGET fake_netdevice)
  quillet_add_gtest(framesmith_live_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/live_thread_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/read_loop_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/thread_set_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/live_recording_test.cpp
    LIBS framesmith fake_netdevice Qt5::Core Qt5::Gui
    TIMEOUT 300)
  target_include_directories(framesmith_live_test PRIVATE ${FRAMESMITH_TEST_SUPPORT_DIR})
endif()
