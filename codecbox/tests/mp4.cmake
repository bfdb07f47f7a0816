# The MP4 writer's tests live in mp4/.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/mp4 ${CMAKE_CURRENT_BINARY_DIR}/mp4)
