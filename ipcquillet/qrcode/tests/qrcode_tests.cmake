# Tests of the QR code pictures: sizes by version, the raster layout, the
# colours, and the texts that cannot be encoded.
quillet_add_gtest(ipcquillet_qrcode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qr_code_image_test.cpp
  LIBS ipcquillet_core)
