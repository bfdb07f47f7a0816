# Warning-free with -Wall -Wextra is the rule for our own code.
function(quillet_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
