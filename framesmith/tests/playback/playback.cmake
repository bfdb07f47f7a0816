# Playback and download: the download loop against a scripted subclass; MERC
# playback in its widget and MERC downloads to MP4 against the fake MERC
# device on loopback; the file playback widget playing a file the recorder
# made. Widgets run offscreen.
quillet_add_gtest(framesmith_download_loop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_loop_test.cpp
  LIBS framesmith Qt5::Test
  TIMEOUT 120)
target_include_directories(framesmith_download_loop_test PRIVATE ${FRAMESMITH_TEST_SUPPORT_DIR})

if(TARGET fake_netdevice)
  quillet_add_gtest(framesmith_playback_file_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/playback_file_test.cpp
      ${FRAMESMITH_TEST_SUPPORT_DIR}/widgets_sanitizer_options.cpp
    LIBS framesmith fake_netdevice Qt5::Widgets Qt5::Test
    TIMEOUT 300)
  target_include_directories(framesmith_playback_file_test PRIVATE ${FRAMESMITH_TEST_SUPPORT_DIR})
endif()

if(TARGET fake_merc AND TARGET fake_netdevice AND TARGET merc)
  quillet_add_gtest(framesmith_playback_merc_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/playback_support.h
      ${CMAKE_CURRENT_LIST_DIR}/playback_merc_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/download_merc_test.cpp
      ${FRAMESMITH_TEST_SUPPORT_DIR}/widgets_sanitizer_options.cpp
    LIBS framesmith fake_merc fake_netdevice quillet_merc_sdk Qt5::Widgets Qt5::Test
    TIMEOUT 600)
  target_include_directories(framesmith_playback_merc_test PRIVATE ${FRAMESMITH_TEST_SUPPORT_DIR})
endif()
