# The journeys start the built application and read its vaults back with the
# vault reader and the vault makers, all separate processes; the AI journeys talk to the core
# tests' local model server.
add_dependencies(tests_journeys tessik-notes vault_dump_helper tag_vault_fixture_helper repair_vault_fixture_helper
                 calendar_vault_fixture_helper notification_server_helper ai_server_helper sample_vault_helper)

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
