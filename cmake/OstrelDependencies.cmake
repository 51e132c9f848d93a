# Every third-party package we build against; all come from Debian 12 (scripts/setup).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets OpenGLWidgets Network WebSockets Sql Concurrent Test DBus Svg)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network WebSockets)
find_package(simdjson 3.0 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(OpenSSL REQUIRED)
# The Secret Service client of the Keychain layer (Platform/Keychain).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# The desktop's address books for the vocabulary's name import (Platform/Contacts).
pkg_check_modules(EBOOK REQUIRED IMPORTED_TARGET libebook-1.2)
# The desktop's calendars and task lists: Evolution Data Server's client and libical.
pkg_check_modules(LIBECAL REQUIRED IMPORTED_TARGET libecal-2.0 libedataserver-1.2)
# Markdown for the read-only text views (Ostrel/Design).
find_package(md4c REQUIRED)
# Text recognition of attachments (Platform/TextRecognition): Tesseract and poppler's Qt 6 API.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract)
pkg_check_modules(POPPLER_QT6 REQUIRED IMPORTED_TARGET poppler-qt6)
# HEIC/HEIF pictures (Platform/Imaging): Debian's Qt 6 has no image plugin for them.
pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET libheif)
# Playing audio attachments in the media preview (Ostrel/Design).
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
# Audio capture (audio/): PulseAudio for the sources, libsoxr for conversion, WebRTC audio
# processing for echo cancelling.
find_package(Threads REQUIRED)
pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse)
# The first run's test chime: PulseAudio's blocking playback API (libpulse-dev).
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(WEBRTC_APM REQUIRED IMPORTED_TARGET webrtc-audio-processing)
# The stand-in's speech recognition of live audio (service/relay): PocketSphinx 5prealpha and
# its US English model.
# Its pkg-config file names a header folder Debian does not ship, so the target is made here.
find_path(POCKETSPHINX_INCLUDE_DIR pocketsphinx.h PATH_SUFFIXES pocketsphinx REQUIRED)
find_path(SPHINXBASE_INCLUDE_DIR sphinxbase/cmd_ln.h PATHS "/usr/include/${CMAKE_LIBRARY_ARCHITECTURE}" REQUIRED)
find_library(POCKETSPHINX_LIBRARY pocketsphinx REQUIRED)
find_library(SPHINXBASE_LIBRARY sphinxbase REQUIRED)
pkg_get_variable(POCKETSPHINX_MODELDIR pocketsphinx modeldir)
add_library(ostrel_pocketsphinx INTERFACE)
target_include_directories(ostrel_pocketsphinx SYSTEM INTERFACE "${POCKETSPHINX_INCLUDE_DIR}" "${SPHINXBASE_INCLUDE_DIR}"
  "${SPHINXBASE_INCLUDE_DIR}/sphinxbase")
target_link_libraries(ostrel_pocketsphinx INTERFACE "${POCKETSPHINX_LIBRARY}" "${SPHINXBASE_LIBRARY}")
# The web engine of the editor page and its URL schemes (Platform/WebSchemes); Qt Quick, which
# draws its pages, is told how to draw by the web module.
find_package(Qt6 6.4 REQUIRED COMPONENTS WebEngineCore WebEngineWidgets WebChannel Quick)
if(OSTREL_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(OSTREL_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
qcoro_enable_coroutines()
