# The G.711 decoder and encoder against ffmpeg's pcm_alaw and pcm_mulaw.
quillet_add_gtest(codecbox_audio_test
  SOURCES audio_test.cpp
  LIBS codecbox_test_support)
