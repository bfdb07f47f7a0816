# Firmware upgrade and file import: the step machine against a scripted
# adapter, and both protocols end to end against the fake TAVO camera and the
# fake MERC device on loopback.
quillet_add_gtest(camwire_upload_machine_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/upgrade/upload_step_machine_test.cpp
  LIBS camwire Qt5::Core)

if(TARGET fake_tavo AND TARGET fake_merc AND TARGET merc AND TARGET filegen)
  quillet_add_gtest(camwire_upgrade_device_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tavo/tavo_test_support.h
      ${CMAKE_CURRENT_LIST_DIR}/tavo/tavo_test_support.cpp
      ${CMAKE_CURRENT_LIST_DIR}/upgrade/upgrade_files.h
      ${CMAKE_CURRENT_LIST_DIR}/upgrade/tavo_upgrade_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/upgrade/merc_upgrade_test.cpp
    LIBS camwire fake_tavo fake_merc filegen quillet_wait tavo_only_sdk Qt5::Core
    TIMEOUT 300)
endif()
