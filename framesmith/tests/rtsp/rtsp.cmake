# The FFmpeg helpers and the RTSP stream threads, against the loopback RTSP
# server of tests/support/rtsp_server. Helpers and threads are internal to
# the library, so their tests compile them in.
set(FRAMESMITH_FFMPEG_DIR ${CMAKE_CURRENT_LIST_DIR}/../../framesmith/ffmpeg)
quillet_add_gtest(rtsp_helper_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtsp_helper_test.cpp ${FRAMESMITH_FFMPEG_DIR}/ffmpeg_helper.cpp
  LIBS framesmith paneworks Qt5::Network)
if(TARGET fake_netdevice AND TARGET rtsp_test_server)
  quillet_add_gtest(rtsp_thread_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/rtsp_thread_test.cpp
      ${FRAMESMITH_FFMPEG_DIR}/ffmpeg_helper.cpp ${FRAMESMITH_FFMPEG_DIR}/ffmpeg_helper.h
      ${FRAMESMITH_FFMPEG_DIR}/ffmpeg_video_thread.cpp ${FRAMESMITH_FFMPEG_DIR}/ffmpeg_video_thread.h
      ${FRAMESMITH_FFMPEG_DIR}/ff_rtsp_live_thread.cpp ${FRAMESMITH_FFMPEG_DIR}/ff_rtsp_live_thread.h
    LIBS framesmith fake_netdevice rtsp_test_server paneworks quillet_wait Qt5::Network
    TIMEOUT 300
    COST 20)
endif()
