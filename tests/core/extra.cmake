# The sync engine's remote documents checked by the independent reader and
# writer of the vault format (Python with python3-cryptography).
add_test(NAME core.sync_interop
  COMMAND /usr/bin/python3 "${dir}/../services/vault_interop.py" --sync-helper "$<TARGET_FILE:sync_interop_helper>")
set_tests_properties(core.sync_interop PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  TIMEOUT 300)
