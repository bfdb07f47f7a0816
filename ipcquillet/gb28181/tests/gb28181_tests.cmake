# The GB28181 identity workbook against workbooks made by openpyxl.
quillet_add_gtest(ipcquillet_gb28181_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gb28181_excel_helper_test.cpp
  LIBS ipcquillet_core plat_xlsx_test_support quillet_installed_tool)
