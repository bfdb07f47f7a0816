# Compares the dynamic symbols that libmerc defines with the functions its
# public header declares with MERC_API: nothing more may leave the library,
# nothing declared may be missing.
#   cmake -DLIBRARY=<libmerc.so> -DHEADER=<merc.h> -DNM=<nm> -P check_exports.cmake
file(READ ${HEADER} header)
string(REGEX MATCHALL "MERC_API[ \t]+int[ \t]+[A-Za-z_0-9]+[ \t]*\\(" declarations "${header}")
set(declared)
foreach(d IN LISTS declarations)
  string(REGEX REPLACE "MERC_API[ \t]+int[ \t]+([A-Za-z_0-9]+).*" "\\1" name "${d}")
  list(APPEND declared ${name})
endforeach()
list(SORT declared)
list(LENGTH declared declaredCount)
if(declaredCount LESS 10)
  message(FATAL_ERROR "found only ${declaredCount} declarations in ${HEADER}")
endif()

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(exported)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^ @]+)")
    set(kind ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    # The version node itself is an absolute symbol.
    if(NOT kind STREQUAL "A")
      list(APPEND exported ${name})
    endif()
  endif()
endforeach()
list(SORT exported)

set(extra ${exported})
list(REMOVE_ITEM extra ${declared})
set(missing ${declared})
list(REMOVE_ITEM missing ${exported})
if(extra OR missing)
  message(FATAL_ERROR "libmerc exports differ from merc.h\n  not declared: ${extra}\n  missing: ${missing}")
endif()
message(STATUS "libmerc exports exactly the ${declaredCount} functions of merc.h")
