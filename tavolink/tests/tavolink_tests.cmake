# tavolink core: message format, sessions against the fake camera, requests.
quillet_add_gtest(tavolink_message_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tavo_message_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tav_socket_signal_test.cpp
  LIBS tavolink_internal
  TIMEOUT 60)

quillet_add_gtest(tavolink_session_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tavo_session_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tavo_session_wire_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tavo_session_idle_test.cpp
  LIBS tavolink_internal fake_tavo
  TIMEOUT 120)

quillet_add_gtest(tavolink_request_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tavo_request_test.cpp
  LIBS tavolink_internal fake_tavo
  TIMEOUT 60)

quillet_add_gtest(tavolink_memory_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tav_pages_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tavo_session_memory_test.cpp
  LIBS tavolink_internal fake_tavo
  TIMEOUT 60)
