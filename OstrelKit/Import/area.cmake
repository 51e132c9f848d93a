# The import readers open ZIP archives (exports, DOCX packages) in memory with libzip and check
# each entry's CRC-32 with zlib.
find_package(PkgConfig REQUIRED)
# GLOBAL: the updater's area and its tests link the same target.
if(NOT TARGET PkgConfig::LIBZIP)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()
find_package(ZLIB REQUIRED)
target_link_libraries(OstrelKit PRIVATE PkgConfig::LIBZIP ZLIB::ZLIB)
