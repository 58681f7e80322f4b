# The vault format checked by an independent reader and writer in Python. It
# runs with Debian's interpreter, which has python3-cryptography.
add_test(NAME services.vault_interop
  COMMAND /usr/bin/python3 "${dir}/vault_interop.py" --helper "$<TARGET_FILE:vault_interop_helper>")
set_tests_properties(services.vault_interop PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  TIMEOUT 300)
