# quillet_add_gtest(<name> SOURCES ... [LIBS ...] [ROOT] [TIMEOUT s] [COST s] [LABELS ...])
# One GoogleTest executable under ctest. ROOT marks tests that make network
# namespaces: they skip themselves without root. Widgets run offscreen.
# COST: about how many seconds each test of the executable takes; ctest -j
# starts the costly ones first, so that they do not end a run alone. Once a
# tree has run, ctest keeps measured times of its own and uses those.
function(quillet_add_gtest name)
  cmake_parse_arguments(ARG "ROOT" "TIMEOUT;COST" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Tests that make network namespaces bring their own main().
  set(main_lib GTest::gtest_main)
  if(netns_gtest_main IN_LIST ARG_LIBS)
    set(main_lib)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock ${main_lib} Threads::Threads)
  quillet_warnings(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(labels ${ARG_LABELS})
  if(ARG_ROOT)
    list(APPEND labels netns)
  endif()
  # gtest_discover_tests writes each list element of PROPERTIES as an argument
  # of its own, so a property takes one value here: a second environment
  # entry would become a property name and swallow the labels after it. The
  # protocol libraries' debug output is off unless asked for, so only the Qt
  # platform is set.
  set(props TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  if(ARG_COST)
    list(APPEND props COST ${ARG_COST})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
