# The text catalogue is generated from catalogue.tsv at build time; the generated code is not
# committed.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(strings_generated "${PROJECT_BINARY_DIR}/generated/OstrelKit/Strings")
add_custom_command(
  OUTPUT "${strings_generated}/Catalogue.h" "${strings_generated}/Catalogue.cpp"
  COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/generate_catalogue.py"
          "${CMAKE_CURRENT_LIST_DIR}/catalogue.tsv" "${PROJECT_BINARY_DIR}/generated"
  DEPENDS "${CMAKE_CURRENT_LIST_DIR}/generate_catalogue.py" "${CMAKE_CURRENT_LIST_DIR}/catalogue.tsv"
  COMMENT "Generating the text catalogue"
  VERBATIM)
target_sources(OstrelKit PRIVATE "${strings_generated}/Catalogue.h" "${strings_generated}/Catalogue.cpp")
# For targets elsewhere that compile the catalogue themselves (the fuzz target).
add_custom_target(ostrel_catalogue DEPENDS "${strings_generated}/Catalogue.h" "${strings_generated}/Catalogue.cpp")
