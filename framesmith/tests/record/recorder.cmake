# The MP4 recorder fed with device frames cut from ffmpeg-made clips, its
# files checked with ffprobe.
if(TARGET fake_netdevice)
  quillet_add_gtest(recorder_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorder_test.cpp
    LIBS framesmith fake_netdevice Qt5::Core
    TIMEOUT 300)
endif()
