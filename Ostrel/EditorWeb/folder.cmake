# The editor page: TypeScript on tiptap, bundled by esbuild from the packages pinned in
# page/package-lock.json (installed by scripts/setup with `npm ci`), into the program's resources.
# The build itself never reaches the network.
set(editor_page_dir "${CMAKE_CURRENT_SOURCE_DIR}/EditorWeb/page")
find_program(OSTREL_NODE node)
if(NOT OSTREL_NODE)
  message(FATAL_ERROR "Node.js is needed to build the editor page: run scripts/setup.")
endif()
if(NOT EXISTS "${editor_page_dir}/node_modules/esbuild")
  message(FATAL_ERROR "The editor page's packages are not installed: run scripts/setup "
    "(or `npm ci` in ${editor_page_dir}) before configuring.")
endif()
set(editor_page_out "${PROJECT_BINARY_DIR}/generated/editor-page")
file(GLOB editor_page_sources CONFIGURE_DEPENDS "${editor_page_dir}/src/*")
set(editor_page_files "${editor_page_out}/editor.html" "${editor_page_out}/editor.js" "${editor_page_out}/editor.css")
add_custom_command(
  OUTPUT ${editor_page_files} "${editor_page_out}/editor-testing.mjs"
  COMMAND "${OSTREL_NODE}" "${editor_page_dir}/build.mjs" "${editor_page_out}"
  DEPENDS ${editor_page_sources} "${editor_page_dir}/build.mjs" "${editor_page_dir}/options.mjs" "${editor_page_dir}/package-lock.json"
  WORKING_DIRECTORY "${editor_page_dir}"
  COMMENT "Bundling the editor page"
  VERBATIM)
add_custom_target(ostrel_editor_page DEPENDS ${editor_page_files} "${editor_page_out}/editor-testing.mjs")
set(editor_qrc "${PROJECT_BINARY_DIR}/generated/editor_page.qrc")
file(WRITE "${editor_qrc}.new" "<RCC>\n  <qresource prefix=\"/editor\">\n"
  "    <file alias=\"editor.html\">${editor_page_out}/editor.html</file>\n"
  "    <file alias=\"editor.js\">${editor_page_out}/editor.js</file>\n"
  "    <file alias=\"editor.css\">${editor_page_out}/editor.css</file>\n"
  "  </qresource>\n</RCC>\n")
file(COPY_FILE "${editor_qrc}.new" "${editor_qrc}" ONLY_IF_DIFFERENT)
set_source_files_properties(${editor_page_files} PROPERTIES GENERATED TRUE)
qt_add_resources(editor_page_resources "${editor_qrc}")
target_sources(OstrelWebViews PRIVATE ${editor_page_resources})
add_dependencies(OstrelWebViews ostrel_editor_page)
target_link_libraries(OstrelWebViews PUBLIC OstrelWebSchemes Qt6::WebChannel PRIVATE Qt6::Quick)
set(OSTREL_EDITOR_PAGE_DIR "${editor_page_dir}" CACHE INTERNAL "")
set(OSTREL_EDITOR_PAGE_OUT "${editor_page_out}" CACHE INTERNAL "")

# Spelling: Debian's US English hunspell list, converted to the web engine's dictionary format.
set(hunspell_dic "/usr/share/hunspell/en_US.dic")
find_program(OSTREL_CONVERT_DICT qwebengine_convert_dict PATHS /usr/lib/qt6/libexec "${QT6_INSTALL_PREFIX}/libexec")
if(NOT EXISTS "${hunspell_dic}" OR NOT OSTREL_CONVERT_DICT)
  message(FATAL_ERROR "The editor's spelling dictionary needs hunspell-en-us and qwebengine_convert_dict: run scripts/setup.")
endif()
set(spelling_out "${PROJECT_BINARY_DIR}/qtwebengine_dictionaries")
add_custom_command(
  OUTPUT "${spelling_out}/en-US.bdic"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${spelling_out}"
  COMMAND "${OSTREL_CONVERT_DICT}" "${hunspell_dic}" "${spelling_out}/en-US.bdic"
  DEPENDS "${hunspell_dic}" "/usr/share/hunspell/en_US.aff"
  COMMENT "Converting the spelling dictionary"
  VERBATIM)
add_custom_target(ostrel_spelling_dictionary DEPENDS "${spelling_out}/en-US.bdic")
add_dependencies(OstrelWebViews ostrel_spelling_dictionary)
# The engine is told where they are before the application starts, by the program itself (which
# loads the web module later).
set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/Design/WebEngineEnvironment.cpp"
  PROPERTIES COMPILE_DEFINITIONS "OSTREL_SPELLING_DICTIONARIES=\"${spelling_out}\"")
