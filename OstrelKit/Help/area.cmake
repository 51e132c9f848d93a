# The help articles ship inside the kit as Qt resources under ":/help".
file(GLOB help_articles CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/articles/*.md")
qt_add_resources(OstrelKit "help_articles"
  PREFIX "/help"
  BASE "${CMAKE_CURRENT_LIST_DIR}/articles"
  FILES ${help_articles})
# The import preview reads a title line as Markdown.
target_link_libraries(OstrelKit PRIVATE md4c::md4c)
