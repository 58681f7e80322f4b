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

# What most files include, parsed once per target. Only headers that rarely
# change belong here: a change to any of them rebuilds everything. Extra
# headers for the target (the test framework) come as further arguments.
function(tessik_precompile target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QString>
    <QtCore/QStringList>
    <QtCore/QObject>
    <QtCore/QByteArray>
    <QtCore/QList>
    <QtCore/QHash>
    <QtCore/QSet>
    <QtCore/QMap>
    <QtCore/QMutex>
    <QtCore/QDateTime>
    <QtCore/QFile>
    <QtCore/QFileInfo>
    <QtCore/QDir>
    <QtCore/QTimer>
    <QtCore/QDebug>
    <QtCore/QRegularExpression>
    <QCoro/QCoroTask>
    <QCoro/QCoroFuture>
    <QtConcurrent/QtConcurrent>
    <nlohmann/json.hpp>
    "${PROJECT_SOURCE_DIR}/src/utils/json.h"
    "${PROJECT_SOURCE_DIR}/src/utils/errors.h"
    "${PROJECT_SOURCE_DIR}/src/utils/coro.h"
    <algorithm>
    <functional>
    <memory>
    <optional>
    <vector>
    <string>
    ${ARGN})
endfunction()

# Unity builds: the .cpp files of one folder are compiled as one unit, split
# into even batches of at most TESSIK_UNITY_BATCH files when the folder is
# larger. File-local names therefore only need to be unique within a folder.
# A file that cannot join carries SKIP_UNITY_BUILD_INCLUSION with the reason
# beside it. `root` is the folder the group names are taken relative to.
function(tessik_unity target root)
  if(NOT TESSIK_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(folders "")
  foreach(f IN LISTS sources)
    if(NOT f MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(f "${f}" ABSOLUTE)
    get_source_file_property(skip "${f}" SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    get_filename_component(dir "${f}" DIRECTORY)
    file(RELATIVE_PATH rel "${root}" "${dir}")
    if(rel MATCHES "^\\.\\.")
      continue()  # generated or outside the tree
    endif()
    string(MAKE_C_IDENTIFIER "g_${rel}" key)
    if(NOT DEFINED files_${key})
      list(APPEND folders ${key})
      set(files_${key} "")
    endif()
    list(APPEND files_${key} "${f}")
  endforeach()
  foreach(key IN LISTS folders)
    list(LENGTH files_${key} n)
    math(EXPR batches "(${n} + ${TESSIK_UNITY_BATCH} - 1) / ${TESSIK_UNITY_BATCH}")
    math(EXPR per "(${n} + ${batches} - 1) / ${batches}")
    set(i 0)
    foreach(f IN LISTS files_${key})
      math(EXPR batch "${i} / ${per}")
      set_source_files_properties("${f}" PROPERTIES UNITY_GROUP "${key}_${batch}")
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Every header of src/ compiled on its own (syntax only), so that neither the
# precompiled header nor a unity batch hides an include a header lacks. Part of
# the default build; a header is checked again when it or what it includes changes.
function(tessik_header_check target root link_target)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${root}/*.h")
  set(stubs "")
  foreach(h IN LISTS headers)
    file(RELATIVE_PATH rel "${root}" "${h}")
    string(REGEX REPLACE "\\.h$" ".cpp" stub "${CMAKE_CURRENT_BINARY_DIR}/header_check/${rel}")
    file(CONFIGURE OUTPUT "${stub}" CONTENT "#include \"${rel}\"\n")
    list(APPEND stubs "${stub}")
  endforeach()
  add_library(${target} OBJECT ${stubs})
  target_link_libraries(${target} PRIVATE ${link_target})
  set_target_properties(${target} PROPERTIES
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF
    CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/syntax_only.sh")
endfunction()
