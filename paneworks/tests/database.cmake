# Database helper on SQLite files in temporary folders; the first program
# carries a default database as the application's resource, the second none.
set(CMAKE_AUTORCC ON)
quillet_add_gtest(paneworks_database_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/database/db_helper_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/database/resources/database_test.qrc
  LIBS paneworks Qt5::Test)
quillet_add_gtest(paneworks_database_noresource_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gui_env/gui_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/database/db_helper_noresource_test.cpp
  LIBS paneworks Qt5::Test)
