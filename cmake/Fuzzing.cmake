# Fuzz targets. Each target is one source file defining
# LLVMFuzzerTestOneInput over one entry point that takes outside bytes; it
# lives in a fuzz/ folder beside the code it drives, with its seeds in
# fuzz/corpus/<name>/ and the inputs that must stay cheap or once failed in
# fuzz/regressions/<name>/.
#
# Every build with tests makes <name>_replay, the same source with a plain
# main, and ctest runs it over the seeds and regression inputs. With
# QUILLET_FUZZ (clang only) <name> is also built as a libFuzzer executable and
# listed in <build>/fuzz/targets.txt for scripts/fuzz.sh.
if(QUILLET_FUZZ)
  set(fuzz_configure_hint "Configure a fuzz tree as scripts/fuzz.sh does: CC=clang CXX=clang++ cmake "
    "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_FUZZ=ON -DQUILLET_ASAN=ON -DQUILLET_BUILD_TESTS=OFF "
    "-DQUILLET_BUILD_BENCH=OFF")
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUILLET_FUZZ needs clang. " ${fuzz_configure_hint})
  endif()
  if(QUILLET_TSAN)
    message(FATAL_ERROR "QUILLET_FUZZ runs with AddressSanitizer, not ThreadSanitizer")
  endif()
  # Every library is instrumented for coverage, and the programs that are not
  # fuzz targets (tools, test helpers, benchmarks) get the coverage callbacks
  # from the sanitizer runtime only: without it they do not link.
  if(NOT QUILLET_ASAN)
    message(FATAL_ERROR "QUILLET_FUZZ needs QUILLET_ASAN=ON. " ${fuzz_configure_hint})
  endif()
  # A fuzz tree holds the libraries and the fuzz executables only: the tests
  # and their replays run in the other trees.
  if(QUILLET_BUILD_TESTS)
    message(STATUS "QUILLET_FUZZ: tests are not built in a fuzz tree")
    set(QUILLET_BUILD_TESTS OFF)
  endif()
  # Every library the targets link is instrumented for coverage; only the
  # fuzz executables link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
  # clang puts the sanitizer runtimes and libFuzzer's coverage callbacks in
  # the executable only, which exports them to the shared libraries it loads:
  # here those libraries may (and must) leave them undefined, whatever
  # -Wl,--no-undefined their own CMakeLists ask for.
  string(APPEND CMAKE_CXX_CREATE_SHARED_LIBRARY " -Wl,-z,undefs")
  string(APPEND CMAKE_C_CREATE_SHARED_LIBRARY " -Wl,-z,undefs")
  set(QUILLET_FUZZ_MANIFEST ${CMAKE_BINARY_DIR}/fuzz/targets.txt)
  file(WRITE ${QUILLET_FUZZ_MANIFEST} "")
  # Builds the fuzz executables and only what they need.
  add_custom_target(fuzz_targets)
endif()

# quillet_add_fuzz(<name> SOURCES ... [LIBS ...] [DEFINES ...] [DICT file] [TIMEOUT s]
#                  [INPUTS folder...])
# INPUTS: further folders of regression inputs, shared by several targets.
function(quillet_add_fuzz name)
  cmake_parse_arguments(ARG "" "DICT;TIMEOUT" "SOURCES;LIBS;DEFINES;INPUTS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set(regressions ${CMAKE_CURRENT_SOURCE_DIR}/regressions/${name})
  if(NOT EXISTS ${corpus})
    message(FATAL_ERROR "fuzz target ${name} has no seeds in ${corpus}")
  endif()
  set(dirs ${corpus})
  if(EXISTS ${regressions})
    list(APPEND dirs ${regressions})
  endif()
  foreach(input IN LISTS ARG_INPUTS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${input})
  endforeach()

  if(QUILLET_BUILD_TESTS)
    add_executable(${name}_replay ${ARG_SOURCES})
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS} fuzz_replay_main Threads::Threads)
    target_compile_definitions(${name}_replay PRIVATE ${ARG_DEFINES})
    quillet_warnings(${name}_replay)
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 120)
    endif()
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${dirs})
    set_tests_properties(${name}_replay PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS fuzz_replay
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLET_DEBUG_OUTPUT=off")
  endif()

  if(QUILLET_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Threads::Threads)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    quillet_warnings(${name})
    add_dependencies(fuzz_targets ${name})
    set(dict "-")
    if(ARG_DICT)
      set(dict ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DICT})
    endif()
    # name, executable, dictionary or "-", then the input folders.
    list(JOIN dirs "\t" dir_fields)
    file(APPEND ${QUILLET_FUZZ_MANIFEST} "${name}\t${CMAKE_BINARY_DIR}/fuzz/${name}\t${dict}\t${dir_fields}\n")
  endif()
endfunction()

# The fuzz/ folders of every deliverable that joined the build.
function(quillet_add_fuzz_dirs)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    set(fuzz_lists ${lists})
    list(FILTER fuzz_lists INCLUDE REGEX "/fuzz/CMakeLists\\.txt$")
    list(SORT fuzz_lists)
    foreach(list_file IN LISTS fuzz_lists)
      get_filename_component(fuzz_dir ${list_file} DIRECTORY)
      add_subdirectory(${fuzz_dir})
    endforeach()
  endforeach()
endfunction()
