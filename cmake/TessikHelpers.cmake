# Sources are collected by folder so that a new file needs no edit here:
# anything under a path segment named widgets, ui or app is a view and goes to
# the GUI library; everything else is headless and goes to the core library.

function(tessik_collect_sources root out_core out_gui out_qml)
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
    "${root}/*.cpp" "${root}/*.h")
  file(GLOB_RECURSE all_qml CONFIGURE_DEPENDS "${root}/*.qml")
  set(core "")
  set(gui "")
  foreach(f IN LISTS all_sources)
    file(RELATIVE_PATH rel "${root}" "${f}")
    if(rel MATCHES "^app/main\\.cpp$")
      continue()
    endif()
    if(rel MATCHES "(^|/)(widgets|ui|app)/")
      list(APPEND gui "${f}")
    else()
      list(APPEND core "${f}")
    endif()
  endforeach()
  set(qml "")
  foreach(f IN LISTS all_qml)
    file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${f}")
    list(APPEND qml "${rel}")
  endforeach()
  set(${out_core} "${core}" PARENT_SCOPE)
  set(${out_gui} "${gui}" PARENT_SCOPE)
  set(${out_qml} "${qml}" PARENT_SCOPE)
endfunction()

function(tessik_precompile target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QString>
    <QtCore/QObject>
    <QtCore/QByteArray>
    <QtCore/QList>
    <QtCore/QHash>
    <QtCore/QMap>
    <QtCore/QDateTime>
    <QtCore/QFile>
    <QtCore/QDir>
    <QtCore/QTimer>
    <QtCore/QDebug>
    <nlohmann/json.hpp>
    <functional>
    <memory>
    <optional>
    <vector>
    <string>)
endfunction()
