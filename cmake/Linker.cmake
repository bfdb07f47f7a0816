# Links with lld where the compiler can use it: the test programs each link
# most of the program's objects, and GNU ld takes about three times as long
# for the same output, which dominates the end of every build.
option(QUILLET_LLD "Link with lld when the compiler supports it" ON)
if(QUILLET_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" QUILLET_HAVE_LLD)
  if(QUILLET_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
