# The video decoder against clips made by the ffmpeg command.
quillet_add_gtest(codecbox_video_test
  SOURCES video_test.cpp video_memory_test.cpp
  LIBS codecbox_test_support
  TIMEOUT 300)
