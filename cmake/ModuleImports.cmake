# Writes the dynamic list of the program: the symbols its modules take from it. A module's
# undefined symbols resolve against the program; an inline function's static or a template's
# member that a module defines too must bind to the program's one copy, so the weak and unique
# definitions of the modules are listed as well. Names a module takes from a system library are
# harmless here: the program does not define them.
# usage: cmake -DNM=nm -DOUT=file -DMODULES="a.so;b.so" -P ModuleImports.cmake
set(names)
foreach(module IN LISTS MODULES)
  execute_process(COMMAND "${NM}" -D "${module}" OUTPUT_VARIABLE table RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not read the symbols of ${module}")
  endif()
  string(REPLACE "\n" ";" lines "${table}")
  foreach(line IN LISTS lines)
    # "  U name@VERSION" for an undefined symbol, "address W name" for a weak definition.
    if(line MATCHES "^ *[0-9a-f]* ([UVWuw]) ([^ @]+)")
      list(APPEND names "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n")
foreach(name IN LISTS names)
  string(APPEND text "  \"${name}\";\n")
endforeach()
string(APPEND text "};\n")
# Written only on a change, so an unchanged module does not link the program again.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
