# The diagram renderer's page: Mermaid, pinned by package-lock.json (npm,
# scripts/install-deps.sh), and the page script that drives it, bundled by
# esbuild into one file carried as a Qt resource. Only the web page backend's
# library links it; the rest of the build reads the pinned version alone.

# app_licenses::mermaidVersion(), from package.json's pin.
function(tessik_add_mermaid_version target)
  file(READ "${PROJECT_SOURCE_DIR}/package.json" package_json)
  string(JSON version GET "${package_json}" devDependencies mermaid)
  set(TESSIK_MERMAID_VERSION "${version}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/generated/mermaid_version.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/mermaid_version.cpp.in" "${out}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/package.json")
  target_sources(${target} PRIVATE "${out}")
endfunction()

# The page (render.html) and its bundled script as the resources
# ":/tessik/diagram/render.html" and ":/tessik/diagram/render_page.js".
function(tessik_add_diagram_page target)
  set(page_dir "${CMAKE_CURRENT_SOURCE_DIR}/core/diagram/backends/webview/page")
  set(bundle "${CMAKE_CURRENT_BINARY_DIR}/diagram/render_page.js")
  set(stamp "${PROJECT_SOURCE_DIR}/node_modules/.installed-lock.json")
  add_custom_command(
    OUTPUT "${bundle}"
    COMMAND "${TESSIK_NODE}" "${page_dir}/build.mjs" "${bundle}"
    DEPENDS "${page_dir}/render_page.js" "${page_dir}/build.mjs" "${stamp}"
    COMMENT "Bundling the diagram page"
    VERBATIM)
  set_source_files_properties("${bundle}" PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS "render_page.js")
  set_source_files_properties("${page_dir}/render.html" PROPERTIES QT_RESOURCE_ALIAS "render.html")
  qt_add_resources(${target} "tessik_diagram_page" PREFIX "/tessik/diagram" FILES "${page_dir}/render.html" "${bundle}")
endfunction()
