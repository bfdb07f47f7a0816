# Byte ring and stream frame queues.
quillet_add_gtest(camwire_frame_queue_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/streams/ring_buffer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/streams/stream_frame_queue_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/streams/stream_frame_queue_threads_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/streams/stream_frame_queue_wake_test.cpp
  LIBS camwire plat_base)
