# Miscellaneous QUIHelper helpers and their Linux layer (autostart entry,
# clock tool, sysfs video driver). The program's resources carry the default
# database the helpers copy out.
set(CMAKE_AUTORCC ON)
quillet_add_gtest(paneworks_helpers_misc_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/helpers_misc/quihelper_misc_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/helpers_misc/quihelper_system_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/helpers_misc/resources/helpers_misc_test.qrc
  LIBS paneworks Qt5::Test)
