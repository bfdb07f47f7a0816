# CPU usage monitor and its procfs readers.
quillet_add_gtest(paneworks_cpumonitor_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cpumonitor/cpu_usage_test.cpp
  LIBS paneworks Qt5::Test)
