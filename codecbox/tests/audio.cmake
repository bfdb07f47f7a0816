# The G.711 decoder and encoder against ffmpeg's pcm_alaw and pcm_mulaw.
quillet_add_gtest(codecbox_audio_test
  SOURCES audio_test.cpp
  LIBS codecbox_test_support)

# As for the video tests: FFmpeg's writes into our buffers, checked by glibc.
set(CODECBOX_MALLOC_DEBUG /lib/${CMAKE_LIBRARY_ARCHITECTURE}/libc_malloc_debug.so.0)
if(NOT QUILLET_ASAN AND NOT QUILLET_TSAN AND EXISTS ${CODECBOX_MALLOC_DEBUG})
  add_test(NAME codecbox_audio_buffers_checked_by_malloc
    COMMAND codecbox_audio_test --gtest_filter=CodecboxAudio.DecoderBufferGrows*:CodecboxAudio.ShortBlock*:CodecboxAudio.BlockLonger*)
  set_tests_properties(codecbox_audio_buffers_checked_by_malloc PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "LD_PRELOAD=${CODECBOX_MALLOC_DEBUG};MALLOC_CHECK_=3")
endif()
