# QUIHelper: start-up and screens, frameless forms and images, data
# conversion, files; network in a namespace of its own.
quillet_add_gtest(paneworks_helpers_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.h
    ${CMAKE_CURRENT_LIST_DIR}/helpers/app_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/helpers/convert_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/helpers/files_test.cpp
  LIBS paneworks Qt5::Test)
target_include_directories(paneworks_helpers_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gui_env)

# The network helpers run in a network namespace of their own, so that the
# local addresses they list are known.
quillet_add_gtest(paneworks_network_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.h
    ${CMAKE_CURRENT_LIST_DIR}/helpers/network_test.cpp
  LIBS paneworks Qt5::Test netns_gtest_main
  ROOT)
target_include_directories(paneworks_network_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gui_env)
