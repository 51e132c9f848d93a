# Compiler settings shared by every target of ours.
# A launcher given on the command line (e.g. one that logs each step's CPU time) is kept.
find_program(OSTREL_CCACHE ccache)
if(OSTREL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${OSTREL_CCACHE}")
endif()

add_library(ostrel_warnings INTERFACE)
target_compile_options(ostrel_warnings INTERFACE -Wall -Wextra)
# Clang's -Wall warns of an accessor named like a virtual of a base (a model's event() beside
# QObject::event), which GCC's does not; the name is the model's.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(ostrel_warnings INTERFACE -Wno-overloaded-virtual)
endif()
if(OSTREL_WERROR)
  target_compile_options(ostrel_warnings INTERFACE -Werror)
endif()

# AddressSanitizer on everything. UndefinedBehaviorSanitizer on the kit, the stand-in, the audio
# and platform libraries and their tests; the window's code (Ostrel/) and its widget tests are
# compiled without it (ostrel_without_ubsan), since its checks make up a third of their compile
# time. OSTREL_UBSAN_VIEWS=ON puts it back there for a longer run. Every program links both
# runtimes, so the kit code the widget tests drive stays checked.
option(OSTREL_UBSAN_VIEWS "Also compile the window's code and its tests with UndefinedBehaviorSanitizer" OFF)
set(OSTREL_UBSAN_COMPILE_OPTIONS -fsanitize=undefined -fno-sanitize-recover=undefined)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Clang's set adds the function-type check, which GCC's lacks, and which Clang 14 cannot emit
  # for some inline functions ("Cannot represent a difference across sections").
  list(APPEND OSTREL_UBSAN_COMPILE_OPTIONS -fno-sanitize=function)
endif()
if(OSTREL_SANITIZE)
  add_compile_options(-fsanitize=address -fno-omit-frame-pointer ${OSTREL_UBSAN_COMPILE_OPTIONS})
  # Clang 14 emits the stack-use-after-return checks into every function with a stack frame, but its
  # runtime leaves them off unless ASAN_OPTIONS asks for them, which no run of ours does: dead code
  # that cost about 3% of each unit's compile time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize-address-use-after-return=never)
  endif()
  # GCC names AddressSanitizer builds by a macro of its own, Clang 14 only by __has_feature.
  add_compile_definitions(OSTREL_ASAN=1)
  add_link_options(-fsanitize=address,undefined)
endif()

function(ostrel_without_ubsan)
  if(OSTREL_SANITIZE AND NOT OSTREL_UBSAN_VIEWS)
    get_directory_property(options COMPILE_OPTIONS)
    list(REMOVE_ITEM options ${OSTREL_UBSAN_COMPILE_OPTIONS})
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
endfunction()

# lld links the sanitized libraries and test programs in about a third of the time of GNU ld.
option(OSTREL_LLD "Link with lld when it is installed" ON)
find_program(OSTREL_LD_LLD ld.lld)
if(OSTREL_LLD AND OSTREL_LD_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  add_link_options(-fuse-ld=lld)
endif()
