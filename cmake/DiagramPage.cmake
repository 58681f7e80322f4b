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
