# The first-use path drives the real window in child processes, and one test
# starts the application itself twice.
target_link_libraries(first_use_e2e_helper PRIVATE Qt6::Test Qt6::Widgets)
add_dependencies(tests_app tessik-notes first_use_e2e_helper)
# The same path on a real X server.
add_test(NAME FirstUsePath.UnderXvfb
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/on_x_server.sh 1280x800x24 $<TARGET_FILE:tests_app> --gtest_filter=FirstUsePath.*)
# No session bus: D-Bus would start one over X and wake the machine's keyring,
# whose password prompt then covers the window. Nor the GL driver loaded ahead
# (scripts/sanitize.sh's TESSIK_GL_PRELOAD): the application keeps the driver
# it loads itself under the leak checker, which this run checks.
set_tests_properties(FirstUsePath.UnderXvfb PROPERTIES
  ENVIRONMENT_MODIFICATION "E2E_PLATFORM=set:xcb;QT_QPA_PLATFORM=set:offscreen;DBUS_SESSION_BUS_ADDRESS=set:unix:path=/dev/null/no-session-bus;LD_PRELOAD=unset:"
  TIMEOUT 600)
# The sidebar's resize handle dragged by a real pointer on an X server.
add_dependencies(tests_app main_frame_harness_helper)
add_test(NAME MainFrame.SidebarDragUnderXvfb
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/on_x_server.sh 1280x900x24
          sh ${CMAKE_CURRENT_LIST_DIR}/sidebar_drag_xvfb.sh $<TARGET_FILE:main_frame_harness_helper>)
set_tests_properties(MainFrame.SidebarDragUnderXvfb PROPERTIES TIMEOUT 120)
