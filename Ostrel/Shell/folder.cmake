# The rail's own pictures: the brand mark and the section artwork, drawn as one-colour shapes.
# The target form links the resources' objects wherever the views go, static builds included.
qt_add_resources(OstrelViews "shell"
  PREFIX "/shell"
  BASE "${CMAKE_CURRENT_SOURCE_DIR}/Shell/art"
  FILES
    "${CMAKE_CURRENT_SOURCE_DIR}/Shell/art/OstrelBrandMark.svg"
    "${CMAKE_CURRENT_SOURCE_DIR}/Shell/art/RizozedUrovUvudi.svg"
    "${CMAKE_CURRENT_SOURCE_DIR}/Shell/art/ZaroruvArezEderu.svg"
    "${CMAKE_CURRENT_SOURCE_DIR}/Shell/art/ZivozivOruvEzizorad.svg"
    "${CMAKE_CURRENT_SOURCE_DIR}/Shell/art/DudadirUzudArididad.svg")
