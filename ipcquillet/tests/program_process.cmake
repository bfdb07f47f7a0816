# The program's whole run in child processes: a build of the program whose
# user is a script (tests/scripted), driven by one test program.
add_executable(ipcquillet_scripted ${CMAKE_CURRENT_LIST_DIR}/scripted/scripted_main.cpp)
target_link_libraries(ipcquillet_scripted PRIVATE ipcquillet_core)
target_link_options(ipcquillet_scripted PRIVATE -rdynamic)
quillet_warnings(ipcquillet_scripted)

quillet_add_gtest(ipcquillet_process_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/support/app_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_process_test.cpp
  LIBS Qt5::Core Qt5::Widgets Qt5::Sql plat_app
  TIMEOUT 300)
target_include_directories(ipcquillet_process_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
target_compile_definitions(ipcquillet_process_test PRIVATE
  IPCQUILLET_SCRIPTED_PATH="$<TARGET_FILE:ipcquillet_scripted>")
add_dependencies(ipcquillet_process_test ipcquillet_scripted)
