# The formula typesetter's script (src/core/math/js): MathJax and our entry,
# bundled by esbuild into one file that the core library carries as the Qt
# resource ":/tessik/math/typesetter.js". Node runs only here, at build time;
# the npm packages come from package-lock.json (scripts/npm-install.sh, which
# scripts/install-deps.sh runs, and configuring does too when they are missing
# or stale).

function(tessik_add_math_bundle target)
  set(root "${CMAKE_SOURCE_DIR}")
  find_program(TESSIK_NODE node)
  find_program(TESSIK_NPM npm)
  if(NOT TESSIK_NODE OR NOT TESSIK_NPM)
    message(FATAL_ERROR "Node.js and npm are needed to build the formula typesetter: run scripts/install-deps.sh")
  endif()

  set(stamp "${root}/node_modules/.installed-lock.json")
  file(SHA256 "${root}/package-lock.json" lock_hash)
  set(stamp_hash "")
  if(EXISTS "${stamp}")
    file(SHA256 "${stamp}" stamp_hash)
  endif()
  if(NOT lock_hash STREQUAL stamp_hash)
    execute_process(COMMAND "${root}/scripts/npm-install.sh"
      WORKING_DIRECTORY "${root}" RESULT_VARIABLE npm_result)
    if(NOT npm_result EQUAL 0)
      message(FATAL_ERROR "npm ci failed; run scripts/install-deps.sh")
    endif()
  endif()

  set(js_dir "${CMAKE_CURRENT_SOURCE_DIR}/core/math/js")
  set(bundle "${CMAKE_CURRENT_BINARY_DIR}/math/typesetter.js")
  file(GLOB js_sources CONFIGURE_DEPENDS "${js_dir}/*.js" "${js_dir}/*.mjs")
  add_custom_command(
    OUTPUT "${bundle}"
    COMMAND "${TESSIK_NODE}" "${js_dir}/build.mjs" "${bundle}"
    DEPENDS ${js_sources} "${stamp}"
    COMMENT "Bundling the formula typesetter"
    VERBATIM)
  set_source_files_properties("${bundle}" PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS "typesetter.js")
  qt_add_resources(${target} "tessik_math_typesetter" PREFIX "/tessik/math" FILES "${bundle}")
endfunction()

# The formula engine is node's V8 from Debian's libnode108 (libnode-dev's
# headers). scripts/install-deps.sh installs it, or unpacks it into
# /opt/tessik/libnode where another distribution's nodejs conflicts with it;
# that folder is looked in first, since such a nodejs puts its own, newer V8
# headers into /usr/include/node.
function(tessik_find_libnode)
  if(TARGET tessik_libnode)
    return()
  endif()
  set(abi 108)
  set(unpacked "/opt/tessik/libnode/usr")
  find_library(TESSIK_LIBNODE NAMES libnode.so.${abi}
    PATHS "${unpacked}/lib/${CMAKE_LIBRARY_ARCHITECTURE}" NO_DEFAULT_PATH)
  find_path(TESSIK_LIBNODE_INCLUDE_DIR v8.h PATHS "${unpacked}/include/node" NO_DEFAULT_PATH)
  if(NOT TESSIK_LIBNODE OR NOT TESSIK_LIBNODE_INCLUDE_DIR)
    unset(TESSIK_LIBNODE CACHE)
    unset(TESSIK_LIBNODE_INCLUDE_DIR CACHE)
    find_library(TESSIK_LIBNODE NAMES libnode.so.${abi})
    find_path(TESSIK_LIBNODE_INCLUDE_DIR v8.h PATH_SUFFIXES node)
  endif()
  if(NOT TESSIK_LIBNODE OR NOT TESSIK_LIBNODE_INCLUDE_DIR)
    message(FATAL_ERROR "libnode ${abi} (Debian's libnode-dev) is needed for the formula engine: run scripts/install-deps.sh")
  endif()
  # Headers of another node's V8 would compile against a library they do not describe.
  file(STRINGS "${TESSIK_LIBNODE_INCLUDE_DIR}/node_version.h" module_version
    REGEX "^#define NODE_MODULE_VERSION [0-9]+")
  if(NOT module_version MATCHES " ${abi}$")
    message(FATAL_ERROR "${TESSIK_LIBNODE_INCLUDE_DIR} holds the headers of another node (${module_version}), "
      "not of libnode.so.${abi}: run scripts/install-deps.sh")
  endif()
  add_library(tessik_libnode SHARED IMPORTED GLOBAL)
  set_target_properties(tessik_libnode PROPERTIES IMPORTED_LOCATION "${TESSIK_LIBNODE}")
  message(STATUS "Formula engine: ${TESSIK_LIBNODE}")
endfunction()

# The engine is a module of its own, `tessik_formula_engine`, the only code
# that sees V8's headers and links libnode: MathEngine loads it when the first
# engine is made (core/math/formula_engine_backend.h says why). Only the
# typesetter's sources see Qt's SVG renderer's headers (its headers do not
# expose them), so the other sources keep their compile flags; the library is
# linked into whatever links `target`.
function(tessik_link_math_engine target)
  tessik_find_libnode()
  set(module tessik_formula_engine)
  add_library(${module} MODULE "${CMAKE_CURRENT_SOURCE_DIR}/core/math/v8_engine/v8_formula_engine.cpp")
  target_include_directories(${module} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${TESSIK_LIBNODE_INCLUDE_DIR}")
  target_link_libraries(${module} PRIVATE Qt6::Core Qt6::Gui tessik_libnode)
  set_target_properties(${module} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    TESSIK_NO_FUZZ_COVERAGE ON)
  # V8 is built without RTTI: UBSan's dynamic-type check of its classes would
  # need type information the library does not carry.
  if(TESSIK_SANITIZE MATCHES "undefined")
    target_compile_options(${module} PRIVATE -fno-sanitize=vptr)
  endif()
  add_dependencies(${target} ${module})
  # LeakSanitizer (clang 14) crashes at exit scanning the thread-local storage
  # of a library loaded with dlopen, which V8 has: the instrumented programs
  # load libnode at start instead, and the module finds it there. A shared
  # library would load it into every process, helpers included, each binding
  # all its symbols at the start (0.07 of a helper's 0.21 CPU s): then only
  # the test executables and fuzz targets load it (tessik_load_math_engine_at_start).
  get_target_property(kind ${target} TYPE)
  if(TESSIK_SANITIZE MATCHES "address" AND NOT kind STREQUAL "SHARED_LIBRARY")
    target_link_libraries(${target} PRIVATE $<LINK_ONLY:tessik_libnode>)
  endif()

  target_link_libraries(${target} PRIVATE $<LINK_ONLY:Qt6::Svg> ${CMAKE_DL_LIBS})
  # An absolute path of this build folder: only the one small file that holds it
  # misses the compiler cache in another clone.
  set_property(SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/core/math/formula_engine_module_path.cpp" TARGET_DIRECTORY ${target} APPEND
    PROPERTY COMPILE_DEFINITIONS "TESSIK_FORMULA_ENGINE_MODULE=\"$<TARGET_FILE:${module}>\"")
  set_property(SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/core/math/formula_engine_module_path.cpp" TARGET_DIRECTORY ${target}
    PROPERTY SKIP_PRECOMPILE_HEADERS ON)
  file(GLOB math_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/core/math/*.cpp")
  # The system folder stays out: as an -I it would hide the C library's headers from <cmath>.
  set_property(SOURCE ${math_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY INCLUDE_DIRECTORIES
    "$<FILTER:$<TARGET_PROPERTY:Qt6::Svg,INTERFACE_INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>")
endfunction()

# An instrumented program that may typeset formulas loads libnode at start when
# the core library is shared (above); a helper process that typesets would need
# this too, or LeakSanitizer crashes at its exit.
function(tessik_load_math_engine_at_start target)
  if(TESSIK_SANITIZE MATCHES "address" AND TARGET tessik_libnode AND TARGET tessik_core)
    get_target_property(kind tessik_core TYPE)
    if(kind STREQUAL "SHARED_LIBRARY")
      target_link_libraries(${target} PRIVATE tessik_libnode)
    endif()
  endif()
endfunction()
