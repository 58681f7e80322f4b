# The journeys start the built application and read its vaults back with the
# vault reader and the vault makers, all separate processes; the AI journeys talk to the core
# tests' local model server. Those of another build folder instead, when
# TESSIK_JOURNEY_PROGRAMS names one (tests/CMakeLists.txt): the driver finds
# them by that folder's path relative to this one, the same in every clone.
if(TESSIK_JOURNEY_PROGRAMS)
  file(RELATIVE_PATH programs "${CMAKE_BINARY_DIR}" "${TESSIK_JOURNEY_PROGRAMS}")
  set_property(SOURCE "${dir}/journey.cpp" APPEND PROPERTY COMPILE_DEFINITIONS TESSIK_JOURNEY_PROGRAMS="${programs}")
else()
  # One target for them, which a tree running its journeys elsewhere builds.
  add_custom_target(tessik_journey_programs ALL)
  add_dependencies(tessik_journey_programs tessik-notes vault_dump_helper tag_vault_fixture_helper
                   repair_vault_fixture_helper calendar_vault_fixture_helper decoration_vault_fixture_helper docx_vault_fixture_helper
                   pdf_vault_fixture_helper pdf_overlay_vault_fixture_helper print_vault_fixture_helper notification_server_helper
                   ai_server_helper sample_vault_helper import_vault_fixture_helper drag_source_helper
                   graph_vault_fixture_helper knowledge_vault_fixture_helper agenda_vault_fixture_helper
                   link_rename_vault_fixture_helper web_page_server_helper stored_as_is_vault_fixture_helper)
  add_dependencies(tests_journeys tessik_journey_programs)
endif()

# The journeys' pointer and keyboard go through one X connection of their own
# with xdotool's library (the same XTest input as the xdotool program, which
# the journeys still run for moving and finding windows).
find_path(TESSIK_XDO_INCLUDE xdo.h)
find_library(TESSIK_XDO_LIBRARY xdo)
if(NOT TESSIK_XDO_INCLUDE OR NOT TESSIK_XDO_LIBRARY)
  message(FATAL_ERROR "The journeys need libxdo-dev (scripts/install-deps.sh installs it), "
                      "or configure with -DTESSIK_BUILD_GUI=OFF to build without them.")
endif()
find_package(X11 REQUIRED)
target_include_directories(tests_journeys PRIVATE "${TESSIK_XDO_INCLUDE}")
target_link_libraries(tests_journeys PRIVATE "${TESSIK_XDO_LIBRARY}" X11::X11)
