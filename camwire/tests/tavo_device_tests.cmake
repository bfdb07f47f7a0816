# The TAVO device on the real tavolink against fake TAVO cameras on loopback.
if(TARGET fake_tavo)
  quillet_add_gtest(camwire_tavo_device_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tavo/tavo_test_support.h
      ${CMAKE_CURRENT_LIST_DIR}/tavo/tavo_test_support.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tavo/tavo_connection_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tavo/tavo_streams_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tavo/tavo_operations_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tavo/fake_tavo_framing_test.cpp
    LIBS camwire fake_tavo tavo_only_sdk Qt5::Core
    TIMEOUT 300)
endif()

# A state report racing TAVO_Connect: the program interposes TAVO_Connect, so
# it is a program of its own.
if(TARGET fake_tavo)
  quillet_add_gtest(camwire_tavo_connect_race_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tavo/tavo_test_support.h
      ${CMAKE_CURRENT_LIST_DIR}/tavo/tavo_test_support.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tavo/tavo_connect_race_test.cpp
    LIBS camwire fake_tavo tavo_only_sdk Qt5::Core ${CMAKE_DL_LIBS})
endif()
