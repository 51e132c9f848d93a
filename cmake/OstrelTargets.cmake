# Helpers that keep each area's CMake small.

# ostrel_glob_sources(<out-var> <dir>...): every .cpp/.h below the folders, re-globbed on build.
function(ostrel_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Precompiled Qt headers for a target of ours.
function(ostrel_qt_pch target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash>
    <QtCore/QVariant> <QtCore/QDateTime> <QtCore/QTimer> <memory> <optional> <string>
    <vector> <functional> <variant>)
endfunction()
