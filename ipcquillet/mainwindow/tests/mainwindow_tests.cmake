# Tests of the main window: the address plan and the version compare as
# tables; offscreen windows over fake devices in the registry for the batch
# buttons, the batch counter, the parameter files, the services and the
# power events, with the prompts answered by a script.
set(MAINWINDOW_TEST_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/../../tests/support)
quillet_add_gtest(ipcquillet_mainwindow_test
  SOURCES
    ${MAINWINDOW_TEST_SUPPORT}/app_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_window_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/address_plan_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_version_compare_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/batch_commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_services_test.cpp
  LIBS ipcquillet_core fake_netdevice quillet_wait)
target_include_directories(ipcquillet_mainwindow_test PRIVATE ${MAINWINDOW_TEST_SUPPORT} ${CMAKE_CURRENT_LIST_DIR})
# The example workbook the build writes beside the program.
target_compile_definitions(ipcquillet_mainwindow_test PRIVATE
  GB28181_EXAMPLE_WORKBOOK="$<TARGET_FILE_DIR:ipcquillet>/gb28181/Example.xlsx")
add_dependencies(ipcquillet_mainwindow_test gb28181_example_workbook)

# The desktop program with a scripted user (scripts/desktop-demo.sh without a
# display, and the end-to-end test below).
add_executable(ipcquillet_showcase
  ${CMAKE_CURRENT_LIST_DIR}/showcase/showcase_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showcase/showcase_prompts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showcase/showcase_road.cpp)
target_link_libraries(ipcquillet_showcase PRIVATE ipcquillet_core)
quillet_warnings(ipcquillet_showcase)

# End to end, as root: simulated cameras in network namespaces, the program
# under Xvfb with the scripted user; skipped (77) without root or Xvfb.
add_test(NAME ipcquillet_desktop_e2e
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/desktop-demo.sh ${CMAKE_BINARY_DIR} 1
    ${CMAKE_CURRENT_BINARY_DIR}/desktop-e2e-screenshots)
set_tests_properties(ipcquillet_desktop_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 LABELS netns)
