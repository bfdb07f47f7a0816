if(QUILLET_ASAN AND QUILLET_TSAN)
  message(FATAL_ERROR "QUILLET_ASAN and QUILLET_TSAN cannot be combined")
endif()
if(QUILLET_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUILLET_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The environment every test of a sanitizer tree runs with. ThreadSanitizer
# reads the project's suppressions (Qt's implicit sharing, which TSan cannot
# see inside a Qt that is not built with it; cmake/tsan.supp says why each).
set(QUILLET_SANITIZER_TEST_ENV)
if(QUILLET_TSAN)
  list(APPEND QUILLET_SANITIZER_TEST_ENV
    "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:halt_on_error=1:second_deadlock_stack=1")
endif()
