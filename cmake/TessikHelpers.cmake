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
# clang keeps the system headers only, the project headers' own among them
# (cmake/clang_pch.sh says why).
function(tessik_precompile target)
  set(headers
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
    # utils/json.h brings the JSON library, as it must (it says why).
    # Named as the code includes them, not by absolute path: the generated
    # header then reads the same in every checkout, and ccache can reuse it.
    [["utils/json.h"]]
    [["utils/errors.h"]]
    [["utils/coro.h"]]
    <algorithm>
    <functional>
    <memory>
    <optional>
    <vector>
    <string>
    ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(system "")
    foreach(h IN LISTS headers)
      if(h MATCHES "^\"(.*)\"$")
        _tessik_system_includes("${PROJECT_SOURCE_DIR}/src/${CMAKE_MATCH_1}" found)
        list(APPEND system ${found})
      else()
        list(APPEND system "${h}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES system)
    set(headers ${system})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# A one-file executable (a test helper, a benchmark) compiled as its library
# is: it loads the library's precompiled header instead of parsing Qt and the
# JSON library again, a third to nearly half of its compile time. Not in the
# fuzz build, where the library alone carries the fuzzer's coverage flags.
function(tessik_reuse_library_pch target gui)
  # clang also refuses a header made with other macro definitions (the
  # library's export macro).
  if(TESSIK_FUZZ OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  if(gui)
    set(lib tessik_gui)
  else()
    set(lib tessik_core)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${lib})
  # g++ takes the header only under the macros it was made with. A private
  # dependency of the library can add one (GLib's -pthread defines
  # _REENTRANT): TESSIK_PCH_OPTIONS on the library names such options, and a
  # header that still does not fit fails the build, where g++ warned and
  # compiled everything the header holds again in each such file.
  target_compile_options(${target} PRIVATE -Werror=invalid-pch "$<TARGET_PROPERTY:${lib},TESSIK_PCH_OPTIONS>")
endfunction()

# Qt's meta-object compiler only for a target whose sources declare
# meta-objects. Otherwise it still writes an empty file, which is compiled
# like any other, precompiled header and all, for nothing.
function(tessik_moc_if_needed target)
  foreach(f IN LISTS ARGN)
    file(STRINGS "${f}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    if(hits)
      return()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# rcc through cmake/rcc_stable.sh.in, whose output is the same in every
# clone: its five resource sources missed the compiler cache in each new one
# (the typesetter's 2.4 MB and the QML sources' 3 MB about 1-2 s each, and
# longer instrumented). Only with ccache, whose base folder the paths in its
# comments are made relative to.
function(tessik_stable_rcc)
  if(NOT TESSIK_CCACHE_BASE OR NOT TARGET Qt6::rcc)
    return()
  endif()
  get_target_property(TESSIK_RCC Qt6::rcc LOCATION)
  set(wrapper "${CMAKE_BINARY_DIR}/rcc_stable.sh")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/rcc_stable.sh.in" "${wrapper}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  get_target_property(configs Qt6::rcc IMPORTED_CONFIGURATIONS)
  set_target_properties(Qt6::rcc PROPERTIES IMPORTED_LOCATION "${wrapper}")
  foreach(config IN LISTS configs ITEMS NONE)
    set_target_properties(Qt6::rcc PROPERTIES IMPORTED_LOCATION_${config} "${wrapper}")
  endforeach()
endfunction()

# moc's outputs through a cache beside the compiler's (cmake/moc_cache.py.in
# says when an entry is used): nothing else caches them, and the GUI
# library's moc ran in every new clone. Only with ccache, whose base folder
# the entries are relative to.
function(tessik_cache_moc)
  # The system's interpreter: a wrapper in PATH (a version manager's shim) would
  # cost a shell start for every moc.
  find_program(TESSIK_MOC_PYTHON python3 HINTS /usr/bin)
  if(NOT TESSIK_CCACHE_BASE OR NOT TESSIK_MOC_PYTHON OR NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(TESSIK_MOC Qt6::moc IMPORTED_LOCATION)
  set(wrapper "${CMAKE_BINARY_DIR}/moc_cache.py")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/moc_cache.py.in" "${wrapper}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(dirs "${PROJECT_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(automoc ${t} AUTOMOC)
      if(automoc)
        set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE "${wrapper}")
      endif()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
endfunction()

# Unity builds: the .cpp files of one folder are compiled as one unit, split
# into even batches of at most TESSIK_UNITY_BATCH files when the folder is
# larger. File-local names therefore only need to be unique within a folder.
# A file that cannot join carries SKIP_UNITY_BUILD_INCLUSION with the reason
# beside it. `root` is the folder the group names are taken relative to.
#
# The batches are written here rather than by CMake's UNITY_BUILD, whose
# batch files include every source by its absolute path: ccache then sees a
# different file in every checkout and never reuses a unit from another one.
# Ours name each source relative to `root`, found through -iquote.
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
    # As CMake's own unity builds: a file with flags of its own stays alone.
    set(alone FALSE)
    foreach(prop SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS
                 INCLUDE_DIRECTORIES HEADER_FILE_ONLY)
      get_source_file_property(value "${f}" ${prop})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(alone)
      continue()
    endif()
    get_filename_component(dir "${f}" DIRECTORY)
    file(RELATIVE_PATH rel "${root}" "${dir}")
    if(rel MATCHES "^\\.\\.")
      continue()  # generated or outside the tree
    endif()
    # A .cpp that includes its own moc output is left to AUTOMOC as it is.
    file(STRINGS "${f}" own_moc REGEX "^#include \"[^\"]*\\.moc\"")
    if(own_moc)
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "g_${rel}" key)
    if(NOT DEFINED files_${key})
      list(APPEND folders ${key})
      set(files_${key} "")
      string(REGEX REPLACE "/.*" "" top_${key} "${rel}")
    endif()
    list(APPEND files_${key} "${f}")
  endforeach()
  # Folders of one or two files join the other small folders under the same
  # top folder: alone, each paid the precompiled header and the shared
  # templates for little code of its own.
  set(small_folders "")
  foreach(key IN LISTS folders)
    list(LENGTH files_${key} n)
    if(n LESS TESSIK_UNITY_SMALL AND NOT top_${key} STREQUAL "")
      string(MAKE_C_IDENTIFIER "s_${top_${key}}" small)
      if(NOT DEFINED files_${small})
        list(APPEND small_folders ${small})
        set(files_${small} "")
      endif()
      list(APPEND files_${small} ${files_${key}})
      list(REMOVE_ITEM folders ${key})
    endif()
  endforeach()
  list(APPEND folders ${small_folders})
  set(unity_dir "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/Unity")
  set(batch_files "")
  foreach(key IN LISTS folders)
    list(LENGTH files_${key} n)
    if(n LESS 2)
      continue()
    endif()
    math(EXPR batches "(${n} + ${TESSIK_UNITY_BATCH} - 1) / ${TESSIK_UNITY_BATCH}")
    math(EXPR per "(${n} + ${batches} - 1) / ${batches}")
    set(i 0)
    foreach(f IN LISTS files_${key})
      math(EXPR batch "${i} / ${per}")
      file(RELATIVE_PATH rel "${root}" "${f}")
      string(APPEND content_${batch} "#include \"${rel}\"\n")
      math(EXPR i "${i} + 1")
    endforeach()
    math(EXPR last "${batches} - 1")
    foreach(batch RANGE ${last})
      set(out "${unity_dir}/unity_${key}_${batch}.cpp")
      # Written only when it changes, so a new configure rebuilds nothing.
      file(CONFIGURE OUTPUT "${out}" CONTENT "${content_${batch}}" @ONLY)
      set_source_files_properties("${out}" PROPERTIES SKIP_AUTOGEN ON)
      list(APPEND batch_files "${out}")
      unset(content_${batch})
    endforeach()
    set_source_files_properties(${files_${key}} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  target_sources(${target} PRIVATE ${batch_files})
  target_compile_options(${target} PRIVATE "SHELL:-iquote \"${root}\"")
endfunction()

# Every header of src/ compiled on its own, so that neither the precompiled
# header nor a unity batch hides an include a header lacks. Part of the default
# build; a header is checked again when it or what it includes changes. Each
# check makes a small object nothing links (cmake/header_check.sh): no dearer
# than a syntax-only run, and unlike one the compiler cache keeps it.
#
# Parsing Qt, QCoro and the JSON library again for every header cost about a
# third of a clean build, so the headers are checked in groups, each with a
# precompiled header made only of heavy headers (TESSIK_HEADER_CHECK_PCH) that
# every header of the group includes anyway, itself or through the project
# headers it includes. A header thus sees nothing it would not see alone; only
# a use above its own #include line could pass unnoticed. Groups smaller than
# TESSIK_HEADER_CHECK_GROUP headers join the largest group whose precompiled
# headers they all include, or are checked without one.
set(TESSIK_HEADER_CHECK_PCH
  "<QtCore/QString>" "<QtCore/QObject>" "<QCoro/QCoroTask>" "<QtQml/qqml.h>"
  "<QtQuick/QQuickItem>" "utils/json.h" "utils/coro.h")
set(TESSIK_HEADER_CHECK_GROUP 8)
# In a g++ build clang runs the check (cmake/header_check.sh says why): the
# same headers, Qt's and the C++ library's included, for about 40 % less
# processor time. Empty: the build's own compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(TESSIK_HEADER_CHECK_CLANG NAMES clang++-14 clang++
    DOC "clang for the header check of a g++ build (empty: the build's compiler)")
endif()
# Qt headers that include a heavy header of the list (or one another) for sure,
# as the compiler's dependency list shows: a header that includes <QDateTime>
# sees QObject, so it may share that group's precompiled header. "A=B C": A
# brings B and C. tests/build/header_check_implied_test.py holds Qt to it.
set(TESSIK_HEADER_CHECK_IMPLIED
  "QObject=QString"
  "QAbstractListModel=QObject" "QCoro/QCoroFuture=QObject" "QCoro/QCoroTask=QObject"
  "QDate=QObject" "QDateTime=QObject" "QEventLoop=QObject" "QFile=QObject"
  "QFuture=QObject" "QIODevice=QObject" "QKeyEvent=QObject" "QLocale=QObject"
  "QProcess=QObject" "QQmlParserStatus=QObject" "QRegularExpression=QObject"
  "QSyntaxHighlighter=QObject" "QTextCharFormat=QObject" "QTextLayout=QObject"
  "QThreadPool=QObject" "QTimer=QObject" "QVariant=QObject" "QVariantAnimation=QObject"
  "QVariantList=QObject" "QVariantMap=QObject" "QWindow=QObject"
  "qqml.h=QObject" "QQmlComponent=qqml.h" "QQuickWindow=qqml.h"
  "QQuickItem=qqml.h" "QQuickPaintedItem=QQuickItem" "QQuickTextDocument=QQuickItem"
  "QByteArrayList=QString" "QCache=QString" "QColor=QString" "QFont=QString" "QHash=QString"
  "QImage=QString" "QKeySequence=QString" "QList=QString" "QLoggingCategory=QString"
  "QMap=QString" "QMatrix4x4=QString" "QMetaType=QString" "QPageLayout=QString"
  "QPainterPath=QString" "QPointer=QString" "QPromise=QString" "QRect=QString"
  "QRectF=QString" "QSet=QString" "QSize=QString" "QSizeF=QString" "QStringList=QString"
  "QUrl=QString" "QUrlQuery=QString" "QVector4D=QString")

# Project headers found by an #include line of `file`: as written relative to
# its folder or to `root`, or by bare file name (GUI headers are unique).
# Other includes are kept by name, a Qt module prefix dropped (<QtCore/QString>
# and <QString> are one header).
function(_tessik_includes file root out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  get_filename_component(dir "${file}" DIRECTORY)
  set(result "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "include[ \t]*([<\"])([^>\"]+)" m "${line}")
    set(name "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 STREQUAL "\"")
      set(found "")
      foreach(candidate "${dir}/${name}" "${root}/${name}")
        cmake_path(NORMAL_PATH candidate)
        if(EXISTS "${candidate}")
          file(RELATIVE_PATH found "${root}" "${candidate}")
          break()
        endif()
      endforeach()
      if(NOT found)
        get_filename_component(base "${name}" NAME)
        string(MAKE_C_IDENTIFIER "${base}" id)
        get_property(found GLOBAL PROPERTY TESSIK_HC_BASE_${id})
      endif()
      if(found)
        list(APPEND result "project:${found}")
        continue()
      endif()
    endif()
    string(REGEX REPLACE "^Qt[A-Za-z0-9]+/" "" name "${name}")
    list(APPEND result "${name}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The system headers `file` includes itself, as <name>.
function(_tessik_system_includes file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]+>")
  set(result "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "<[^>]+>" name "${line}")
    list(APPEND result "${name}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Everything `rel` includes, directly or through project headers.
function(_tessik_include_closure rel root out)
  string(MAKE_C_IDENTIFIER "${rel}" id)
  get_property(known GLOBAL PROPERTY TESSIK_HC_CLOSURE_${id} SET)
  if(known)
    get_property(result GLOBAL PROPERTY TESSIK_HC_CLOSURE_${id})
    set(${out} "${result}" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY TESSIK_HC_CLOSURE_${id} "")  # a cycle ends here
  _tessik_includes("${root}/${rel}" "${root}" direct)
  set(result "")
  foreach(inc IN LISTS direct)
    if(inc MATCHES "^project:(.*)$")
      set(sub "${CMAKE_MATCH_1}")
      list(APPEND result "${sub}")
      _tessik_include_closure("${sub}" "${root}" more)
      list(APPEND result ${more})
    else()
      list(APPEND result "${inc}")
    endif()
  endforeach()
  # What the Qt headers named bring with them, to the end of the chain.
  set(i 0)
  list(LENGTH result n)
  while(i LESS n)
    list(GET result ${i} inc)
    string(MAKE_C_IDENTIFIER "${inc}" incId)
    get_property(brought GLOBAL PROPERTY TESSIK_HC_IMPLIED_${incId})
    foreach(b IN LISTS brought)
      if(NOT b IN_LIST result)
        list(APPEND result "${b}")
      endif()
    endforeach()
    math(EXPR i "${i} + 1")
    list(LENGTH result n)
  endwhile()
  list(REMOVE_DUPLICATES result)
  set_property(GLOBAL PROPERTY TESSIK_HC_CLOSURE_${id} "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Extra arguments are include folders the check needs.
function(tessik_header_check target root link_target)
  foreach(pair IN LISTS TESSIK_HEADER_CHECK_IMPLIED)
    string(REGEX MATCH "^([^=]+)=(.*)$" m "${pair}")
    string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" id)
    string(REPLACE " " ";" brought "${CMAKE_MATCH_2}")
    set_property(GLOBAL PROPERTY TESSIK_HC_IMPLIED_${id} "${brought}")
  endforeach()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${root}/*.h")
  foreach(h IN LISTS headers)
    get_filename_component(base "${h}" NAME)
    string(MAKE_C_IDENTIFIER "${base}" id)
    file(RELATIVE_PATH rel "${root}" "${h}")
    set_property(GLOBAL PROPERTY TESSIK_HC_BASE_${id} "${rel}")
  endforeach()

  # Group the headers by the precompiled headers they include anyway.
  set(groups "")
  foreach(h IN LISTS headers)
    file(RELATIVE_PATH rel "${root}" "${h}")
    _tessik_include_closure("${rel}" "${root}" closure)
    set(key "")
    set(i 0)
    foreach(pch IN LISTS TESSIK_HEADER_CHECK_PCH)
      string(REGEX REPLACE "^[<\"](Qt[A-Za-z0-9]+/)?([^>\"]+)[>\"]?$" "\\2" name "${pch}")
      if(name IN_LIST closure)
        string(APPEND key "${i}")
      endif()
      math(EXPR i "${i} + 1")
    endforeach()
    set(key "g${key}")
    if(NOT key IN_LIST groups)
      list(APPEND groups "${key}")
      set(members_${key} "")
    endif()
    list(APPEND members_${key} "${rel}")
  endforeach()

  # Small groups join the largest big group whose headers they include.
  set(big "")
  foreach(key IN LISTS groups)
    list(LENGTH members_${key} n)
    if(n GREATER_EQUAL TESSIK_HEADER_CHECK_GROUP)
      list(APPEND big "${key}")
    endif()
  endforeach()
  foreach(key IN LISTS groups)
    if(key IN_LIST big)
      continue()
    endif()
    set(best "g")
    set(bestLength 0)
    foreach(candidate IN LISTS big)
      if(key STREQUAL "g")
        break()
      endif()
      string(REGEX REPLACE "^g" "" digits "${candidate}")
      string(REGEX REPLACE "^g" "[" pattern "${key}")
      string(LENGTH "${digits}" length)
      if(digits MATCHES "^${pattern}]*$" AND length GREATER bestLength)
        set(best "${candidate}")
        set(bestLength ${length})
      endif()
    endforeach()
    if(NOT DEFINED members_${best})
      set(members_${best} "")
      list(APPEND big "${best}")
    endif()
    list(APPEND members_${best} ${members_${key}})
  endforeach()

  add_custom_target(${target} ALL)
  set(launcher "${PROJECT_SOURCE_DIR}/cmake/header_check.sh")
  if(TESSIK_HEADER_CHECK_CLANG)
    list(APPEND launcher --clang "${TESSIK_HEADER_CHECK_CLANG}" "${CMAKE_CXX_COMPILER}")
  endif()
  if(TESSIK_CCACHE_LAUNCHER)
    list(APPEND launcher ${TESSIK_CCACHE_LAUNCHER})
  endif()
  foreach(key IN LISTS big)
    set(stubs "")
    foreach(rel IN LISTS members_${key})
      string(REGEX REPLACE "\\.h$" ".cpp" stub "${CMAKE_CURRENT_BINARY_DIR}/header_check/${rel}")
      file(CONFIGURE OUTPUT "${stub}" CONTENT "#include \"${rel}\"\n")
      list(APPEND stubs "${stub}")
    endforeach()
    set(part ${target}_${key})
    add_library(${part} OBJECT ${stubs})
    target_link_libraries(${part} PRIVATE ${link_target})
    target_include_directories(${part} PRIVATE ${ARGN})
    set_target_properties(${part} PROPERTIES
      AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF
      CXX_COMPILER_LAUNCHER "${launcher}")
    if(TESSIK_HEADER_CHECK_CLANG)
      set_target_properties(${part} PROPERTIES TESSIK_CLANG_COMPILE ON)
    endif()
    string(REGEX REPLACE "^g" "" digits "${key}")
    if(NOT digits STREQUAL "")
      set(pchs "")
      string(REGEX MATCHALL "[0-9]" indices "${digits}")
      foreach(i IN LISTS indices)
        list(GET TESSIK_HEADER_CHECK_PCH ${i} pch)
        # A project header by the name the code includes it with: by its
        # absolute path the generated header would differ in every clone,
        # and ccache would reuse none of its group from another one. clang
        # writes the path of every file it read into the header, so there it
        # gives the system headers it includes instead.
        if(NOT pch MATCHES "^<")
          if(TESSIK_HEADER_CHECK_CLANG)
            _tessik_system_includes("${root}/${pch}" system)
            list(APPEND pchs ${system})
            continue()
          endif()
          set(pch "\"${pch}\"")
        endif()
        list(APPEND pchs "${pch}")
      endforeach()
      list(REMOVE_DUPLICATES pchs)
      target_precompile_headers(${part} PRIVATE ${pchs})
    endif()
    add_dependencies(${target} ${part})
  endforeach()
endfunction()

# Rules the compiler does not enforce (cmake/check_rules.sh), checked before
# anything is compiled, so that a breach stops the build naming file and line.
function(tessik_rules_check)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/*.cpp" "${PROJECT_SOURCE_DIR}/src/*.h"
    "${PROJECT_SOURCE_DIR}/tests/*.cpp" "${PROJECT_SOURCE_DIR}/tests/*.h"
    "${PROJECT_SOURCE_DIR}/bench/*.cpp" "${PROJECT_SOURCE_DIR}/bench/*.h")
  set(stamp "${CMAKE_BINARY_DIR}/rules_check.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND sh "${PROJECT_SOURCE_DIR}/cmake/check_rules.sh" "${stamp}" src tests bench
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    DEPENDS ${files} "${PROJECT_SOURCE_DIR}/cmake/check_rules.sh"
      "${PROJECT_SOURCE_DIR}/cmake/coroutine_temporaries.py"
    COMMENT "Checking the code's rules"
    VERBATIM)
  add_custom_target(tessik_rules_check ALL DEPENDS "${stamp}")
endfunction()

# Drops a linked program's line tables but keeps its symbol table, so a
# profile still names functions. lld does it at the link (its --strip-debug
# keeps the symbol table; mold 1.10 drops that too), where objcopy rewrote the
# whole program after it: a helper's link and rewrite took about twice lld's
# stripped link.
function(tessik_strip_line_tables target)
  if(TESSIK_HAVE_LINKER_lld)
    set_property(TARGET ${target} PROPERTY TESSIK_LINKER lld)
    target_link_options(${target} PRIVATE -Wl,--strip-debug)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_OBJCOPY}" --strip-debug "$<TARGET_FILE:${target}>"
    VERBATIM)
endfunction()
