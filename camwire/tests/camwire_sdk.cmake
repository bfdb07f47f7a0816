# SDK types, message bodies, conversions and file checks.
quillet_add_gtest(camwire_sdk_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ksdk_types_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/type_helper_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kmessage_build_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kmessage_parse_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/camwire_log_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/firmware_file_check_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log_capture.h
    ${CMAKE_CURRENT_LIST_DIR}/search_record_receiver.h
  LIBS camwire filegen Qt5::Core)
