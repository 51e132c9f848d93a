# The updater checks Ed25519 signatures with OpenSSL and unpacks verified archives with libzip.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::LIBZIP)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()
target_link_libraries(OstrelKit PRIVATE OpenSSL::Crypto PkgConfig::LIBZIP)
