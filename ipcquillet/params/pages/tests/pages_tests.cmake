# Tests of the Other Parameters pages of this folder: the Full Netcom, Audio,
# Image, Video, OSD, Lamp and System Maintenance pages (value tables both
# ways, bounds and enabling rules, the stored records), offscreen.
quillet_add_gtest(ipcquillet_pages_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/paneworks/tests/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_test_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lamp_type_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_resolution_table_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/small_pages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/osd_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lamp_maintenance_pages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pages_translation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/others_page_list_test.cpp
  LIBS ipcquillet_core Qt5::Test)
target_include_directories(ipcquillet_pages_test PRIVATE ${PROJECT_SOURCE_DIR}/paneworks/tests/gui_env)
