# The licences page's package table: the packages the application links
# (and the fonts it draws with) are its direct dependencies; the generator
# follows their Depends and copies each package's copyright file.

set(TESSIK_DIRECT_PACKAGES
  libqt6core6 libqt6gui6 libqt6network6 libqt6concurrent6 libqt6qml6 libqt6quick6 libqt6quickcontrols2-6
  libqt6svg6 libqcoro6core0 libqcoro6network0 libqcoro6qml0 libssl3 libzip4 libqt6keychain1
  nlohmann-json3-dev fonts-material-design-icons-iconfont
  CACHE STRING "Debian packages the application depends on directly, for the licences page")

function(tessik_add_oss_licenses target)
  # The system's interpreter, found by name: FindPython ran the interpreter six
  # times to learn about it, 2-4 s of every configure through a version
  # manager's shim in PATH.
  find_program(TESSIK_PYTHON python3 HINTS /usr/bin REQUIRED)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/generated/oss_licenses_table.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
    COMMAND "${TESSIK_PYTHON}" "${PROJECT_SOURCE_DIR}/cmake/oss_licenses_table.py" "${out}" ${TESSIK_DIRECT_PACKAGES}
    # A package upgrade changes its record: the status file follows it.
    DEPENDS "${PROJECT_SOURCE_DIR}/cmake/oss_licenses_table.py" /var/lib/dpkg/status
    COMMENT "Writing the open-source licences table"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  set_source_files_properties("${out}" PROPERTIES GENERATED TRUE SKIP_UNITY_BUILD_INCLUSION TRUE SKIP_PRECOMPILE_HEADERS TRUE)
endfunction()
