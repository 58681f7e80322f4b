# An exported page drawn by a browser engine on a real X server, which may ask
# for nothing outside its folder; TESSIK_SAVE_GRABS is not needed, the pages
# and their pictures stay in the build folder's export-pages.
find_package(Qt6 QUIET COMPONENTS WebEngineWidgets)
if(TARGET html_page_view_helper AND TARGET Qt6::WebEngineWidgets)
  target_compile_definitions(html_page_view_helper PRIVATE TESSIK_HAVE_WEBENGINE=1)
  target_link_libraries(html_page_view_helper PRIVATE Qt6::WebEngineWidgets Qt6::Widgets)
  # Chromium's own processes are not instrumented: the optimised tree runs it.
  if(NOT TESSIK_SANITIZE)
  add_test(NAME HtmlExport.APageLoadsNothingFromElsewhere
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/on_x_server.sh 1280x1600x24 $<TARGET_FILE:html_page_view_helper>
            ${PROJECT_SOURCE_DIR}/tests/export/fixtures ${CMAKE_BINARY_DIR}/export-pages)
  set_tests_properties(HtmlExport.APageLoadsNothingFromElsewhere PROPERTIES
    ENVIRONMENT_MODIFICATION "QT_QUICK_BACKEND=unset:;QT_QPA_PLATFORM=set:xcb;LIBGL_ALWAYS_SOFTWARE=set:1"
    TIMEOUT 300)
  endif()
elseif(TARGET html_page_view_helper)
  message(WARNING "Qt WebEngine is missing (scripts/install-deps.sh installs qt6-webengine-dev): exported pages are not drawn")
endif()
