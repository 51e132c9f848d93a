# Icons: the symbol table (icons/symbols.tsv) picks SVGs of the pinned icon package
# (icons/package-lock.json, installed by scripts/setup with `npm ci`) into Qt resources, in a
# regular and a bold ("-navigation") weight, and into the C++ table the views look names up in.
set(icons_dir "${CMAKE_CURRENT_SOURCE_DIR}/Design/icons")
set(icon_assets "${icons_dir}/node_modules/@phosphor-icons/core/assets")
if(NOT EXISTS "${icon_assets}/regular")
  message(FATAL_ERROR "The icon package is not installed: run scripts/setup "
    "(or `npm ci` in ${icons_dir}) before configuring.")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${icons_dir}/symbols.tsv")
file(STRINGS "${icons_dir}/symbols.tsv" icon_lines REGEX "^[^#]")
set(icon_qrc "<RCC>\n  <qresource prefix=\"/icons\">\n")
set(icon_table "")
foreach(line IN LISTS icon_lines)
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 symbol)
  list(GET fields 1 icon)
  # A third column "fill": the symbol is the icon's filled weight (a filled flag, a filled star).
  set(regular_svg "${icon_assets}/regular/${icon}.svg")
  list(LENGTH fields field_count)
  if(field_count GREATER 2)
    list(GET fields 2 weight)
    if(weight STREQUAL "fill")
      set(regular_svg "${icon_assets}/fill/${icon}-fill.svg")
    endif()
  endif()
  string(APPEND icon_table "    {\"${symbol}\", \"${icon}\"},\n")
  # A missing file is left out here so that the icon test names it.
  if(EXISTS "${regular_svg}")
    string(APPEND icon_qrc "    <file alias=\"regular/${symbol}.svg\">${regular_svg}</file>\n")
  endif()
  if(EXISTS "${icon_assets}/bold/${icon}-bold.svg")
    string(APPEND icon_qrc "    <file alias=\"bold/${symbol}.svg\">${icon_assets}/bold/${icon}-bold.svg</file>\n")
  endif()
endforeach()
string(APPEND icon_qrc "  </qresource>\n</RCC>\n")
set(generated "${PROJECT_BINARY_DIR}/generated/Ostrel/Design")
foreach(pair IN ITEMS "ostrel_icons.qrc|icon_qrc" "IconTable.inc|icon_table")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 var)
  file(WRITE "${generated}/${name}.new" "${${var}}")
  file(COPY_FILE "${generated}/${name}.new" "${generated}/${name}" ONLY_IF_DIFFERENT)
endforeach()
qt_add_resources(icon_resources "${generated}/ostrel_icons.qrc")
target_sources(OstrelViews PRIVATE ${icon_resources})
target_include_directories(OstrelViews PRIVATE "${PROJECT_BINARY_DIR}/generated")

# The product wordmark of the welcome screen, one picture per appearance.
qt_add_resources(OstrelViews "brand"
  PREFIX "/brand"
  BASE "${CMAKE_CURRENT_SOURCE_DIR}/Design/brand"
  FILES
    "${CMAKE_CURRENT_SOURCE_DIR}/Design/brand/AuthWelcome-wordmark-dark.svg"
    "${CMAKE_CURRENT_SOURCE_DIR}/Design/brand/AuthWelcome-wordmark-light.svg")

# The required-update screen's display face: the Latin part of Newsreader (its file's default face
# is "Newsreader16pt-Regular"), from the pinned font package (fonts/package-lock.json, installed by
# scripts/setup with `npm ci`). The font engine reads the file by its content, whatever its name.
set(display_font "${CMAKE_CURRENT_SOURCE_DIR}/Design/fonts/node_modules/@fontsource-variable/newsreader/files/newsreader-latin-opsz-normal.woff2")
# Without it (setup not run since the package was added) the screen falls back to a serif face.
# The face's licence (SIL Open Font License, with its copyright line) travels with it, from the
# same package, stored uncompressed so that the text stays readable in the program file too.
set(display_font_licence "${CMAKE_CURRENT_SOURCE_DIR}/Design/fonts/node_modules/@fontsource-variable/newsreader/LICENSE")
if(EXISTS "${display_font}" AND EXISTS "${display_font_licence}")
  set_source_files_properties("${display_font}" PROPERTIES QT_RESOURCE_ALIAS "Newsreader.ttf")
  set_source_files_properties("${display_font_licence}" PROPERTIES QT_RESOURCE_ALIAS "Newsreader-OFL.txt")
  qt_add_resources(OstrelViews "display_font" PREFIX "/Fonts" OPTIONS --no-compress
    FILES "${display_font}" "${display_font_licence}")
else()
  message(WARNING "The font package is not installed, so the required-update screen uses a serif "
    "face: run scripts/setup (or `npm ci` in ${CMAKE_CURRENT_SOURCE_DIR}/Design/fonts).")
endif()

# The sign-in providers' logos, from the pinned logo set (icons/package-lock.json; its icons are
# CC0): each SVG is cut out of the set's one JSON file at configure time. Google's logo serves
# both appearances.
set(logo_set "${icons_dir}/node_modules/@iconify-json/logos/icons.json")
if(EXISTS "${logo_set}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${logo_set}")
  file(READ "${logo_set}" logo_json)
  string(JSON logo_default_width ERROR_VARIABLE logo_error GET "${logo_json}" width)
  string(JSON logo_default_height ERROR_VARIABLE logo_error GET "${logo_json}" height)
  set(logo_files "")
  foreach(pair IN ITEMS "google-icon|AuthWelcome-google-light" "google-icon|AuthWelcome-google-dark" "microsoft-icon|AuthWelcome-microsoft")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 logo)
    list(GET pair 1 name)
    string(JSON body GET "${logo_json}" icons ${logo} body)
    string(JSON w ERROR_VARIABLE logo_error GET "${logo_json}" icons ${logo} width)
    if(logo_error)
      set(w ${logo_default_width})
    endif()
    string(JSON h ERROR_VARIABLE logo_error GET "${logo_json}" icons ${logo} height)
    if(logo_error)
      set(h ${logo_default_height})
    endif()
    file(WRITE "${generated}/${name}.svg.new" "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ${w} ${h}\">${body}</svg>\n")
    file(COPY_FILE "${generated}/${name}.svg.new" "${generated}/${name}.svg" ONLY_IF_DIFFERENT)
    list(APPEND logo_files "${generated}/${name}.svg")
  endforeach()
  qt_add_resources(OstrelViews "provider_logos" PREFIX "/auth" BASE "${generated}" FILES ${logo_files})
else()
  message(WARNING "The logo package is not installed, so the sign-in buttons show no logos: run "
    "scripts/setup (or `npm ci` in ${icons_dir}).")
endif()
