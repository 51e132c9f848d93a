# Compiler settings shared by every target of ours.
find_program(OSTREL_CCACHE ccache)
if(OSTREL_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${OSTREL_CCACHE}")
endif()

add_library(ostrel_warnings INTERFACE)
target_compile_options(ostrel_warnings INTERFACE -Wall -Wextra)
if(OSTREL_WERROR)
  target_compile_options(ostrel_warnings INTERFACE -Werror)
endif()

if(OSTREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# lld links the sanitized libraries and test programs in about a third of the time of GNU ld.
option(OSTREL_LLD "Link with lld when it is installed" ON)
find_program(OSTREL_LD_LLD ld.lld)
if(OSTREL_LLD AND OSTREL_LD_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-fuse-ld=lld)
endif()
