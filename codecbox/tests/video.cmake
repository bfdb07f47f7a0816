# The video decoder against clips made by the ffmpeg command.
quillet_add_gtest(codecbox_video_test
  SOURCES video_test.cpp video_memory_test.cpp
  LIBS codecbox_test_support
  TIMEOUT 300)

# FFmpeg is not built with the sanitizers, so a write of FFmpeg's past one of
# our buffers goes unseen there; glibc's malloc checker catches it when the
# buffer is freed. Only where no sanitizer runtime owns malloc.
set(CODECBOX_MALLOC_DEBUG /lib/${CMAKE_LIBRARY_ARCHITECTURE}/libc_malloc_debug.so.0)
if(NOT QUILLET_ASAN AND NOT QUILLET_TSAN AND EXISTS ${CODECBOX_MALLOC_DEBUG})
  add_test(NAME codecbox_video_buffers_checked_by_malloc
    COMMAND codecbox_video_test --gtest_filter=CodecboxVideo.PicturesMatchFfmpegsOwnOutput:CodecboxVideo.SizeChange*)
  set_tests_properties(codecbox_video_buffers_checked_by_malloc PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "LD_PRELOAD=${CODECBOX_MALLOC_DEBUG};MALLOC_CHECK_=3")
endif()
