# The FFmpeg helpers and the RTSP stream threads, against the loopback RTSP
# server of tests/support/rtsp_server. The helpers are internal to the
# library, so their test compiles them in.
set(FRAMESMITH_FFMPEG_DIR ${CMAKE_CURRENT_LIST_DIR}/../framesmith/ffmpeg)
quillet_add_gtest(rtsp_helper_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtsp_helper_test.cpp ${FRAMESMITH_FFMPEG_DIR}/ffmpeg_helper.cpp
  LIBS framesmith paneworks Qt5::Network)
