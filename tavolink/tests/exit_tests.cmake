# A process that ends with a session open: the exit hook closes the callback
# gate before the program's statics go.
add_executable(tavolink_exit_helper ${CMAKE_CURRENT_LIST_DIR}/exit_helper.cpp)
target_link_libraries(tavolink_exit_helper PRIVATE tavolink fake_tavo quillet_wait OpenSSL::Crypto)
quillet_warnings(tavolink_exit_helper)
quillet_add_gtest(tavolink_exit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exit_test.cpp
  LIBS netns_support)
target_compile_definitions(tavolink_exit_test PRIVATE TAVOLINK_EXIT_HELPER="$<TARGET_FILE:tavolink_exit_helper>")
add_dependencies(tavolink_exit_test tavolink_exit_helper)
