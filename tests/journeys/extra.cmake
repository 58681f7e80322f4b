# The journeys start the built application and read its vaults back with the
# vault reader and the vault makers, all separate processes; the AI journeys talk to the core
# tests' local model server.
add_dependencies(tests_journeys tessik-notes vault_dump_helper tag_vault_fixture_helper repair_vault_fixture_helper
                 calendar_vault_fixture_helper notification_server_helper ai_server_helper sample_vault_helper)
