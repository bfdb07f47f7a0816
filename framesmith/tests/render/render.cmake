# The picture renderers: parts without a display (offscreen), and drawing and
# grabbing on a private Xvfb display with Mesa's software rasteriser
# (skipped with a message when Xvfb is missing).
add_library(framesmith_render_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/render_support/yuv_pattern.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_support/yuv_pattern.h)
target_include_directories(framesmith_render_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/render_support)
target_link_libraries(framesmith_render_support PUBLIC Qt5::Gui)
quillet_warnings(framesmith_render_support)

add_executable(framesmith_render_test ${CMAKE_CURRENT_LIST_DIR}/render_unit_test.cpp)
target_include_directories(framesmith_render_test PRIVATE ${FRAMESMITH_TEST_SUPPORT_DIR})
target_link_libraries(framesmith_render_test PRIVATE framesmith Qt5::Widgets Qt5::OpenGL Qt5::Test GTest::gtest
  Threads::Threads)
quillet_warnings(framesmith_render_test)
gtest_discover_tests(framesmith_render_test DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

add_executable(framesmith_render_gl_test ${CMAKE_CURRENT_LIST_DIR}/render_gl_test.cpp)
target_include_directories(framesmith_render_gl_test PRIVATE ${FRAMESMITH_TEST_SUPPORT_DIR})
target_link_libraries(framesmith_render_gl_test PRIVATE framesmith framesmith_render_support Qt5::Widgets
  Qt5::OpenGL Qt5::Test GTest::gtest Threads::Threads)
quillet_warnings(framesmith_render_gl_test)
add_test(NAME framesmith_render_gl
  COMMAND ${PROJECT_SOURCE_DIR}/paneworks/tests/xvfb/run_under_xvfb.sh $<TARGET_FILE:framesmith_render_gl_test>)
# Memory errors are checked here, leaks not: the X, D-Bus and Mesa libraries
# under Xvfb keep allocations past exit, and their stacks cannot be told
# apart (no frame pointers). The variable wins over the program's defaults.
set_tests_properties(framesmith_render_gl PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS xvfb
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0")
