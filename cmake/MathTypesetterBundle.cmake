# The formula typesetter's script (src/core/math/js): MathJax and our entry,
# bundled by esbuild into one file that the core library carries as the Qt
# resource ":/tessik/math/typesetter.js". Node runs only here, at build time;
# the npm packages come from package-lock.json (scripts/install-deps.sh runs
# `npm ci`, and configuring does it too when they are missing or stale).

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
    message(STATUS "Installing npm packages (npm ci)")
    execute_process(COMMAND "${TESSIK_NPM}" ci --ignore-scripts --no-audit --no-fund
      WORKING_DIRECTORY "${root}" RESULT_VARIABLE npm_result)
    if(NOT npm_result EQUAL 0)
      message(FATAL_ERROR "npm ci failed; run scripts/install-deps.sh")
    endif()
    file(COPY_FILE "${root}/package-lock.json" "${stamp}")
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

# Only the typesetter's own sources see Qt's JavaScript engine and SVG
# renderer (its headers do not expose them), so the other sources keep their
# compile flags; the libraries are linked into whatever links `target`.
function(tessik_link_math_engine target)
  target_link_libraries(${target} PRIVATE $<LINK_ONLY:Qt6::Qml> $<LINK_ONLY:Qt6::Svg>)
  file(GLOB math_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/core/math/*.cpp")
  # The system folder stays out: as an -I it would hide the C library's headers from <cmath>.
  set_property(SOURCE ${math_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY INCLUDE_DIRECTORIES
    "$<FILTER:$<TARGET_PROPERTY:Qt6::Qml,INTERFACE_INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>"
    "$<FILTER:$<TARGET_PROPERTY:Qt6::Svg,INTERFACE_INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>")
endfunction()
