# Tests of the parameter template: the parameter file (round trip, missing
# groups and keys, bad values, file mode), the fixed text fields, the
# defaults and the GB28181 check.
quillet_add_gtest(ipcquillet_template_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fixed_text_field_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/param_template_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/param_template_defaults_test.cpp
  LIBS ipcquillet_core)
