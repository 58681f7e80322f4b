# The blur check on a real OpenGL scene graph: an X server of its own (tests/support/on_x_server.sh) and
# Mesa's software OpenGL, so it runs on machines without a GPU as well.
target_link_libraries(frost_gl_helper PRIVATE GTest::gtest Qt6::Test Qt6::Widgets)
target_include_directories(frost_gl_helper PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
add_test(NAME FrostGl.BlurAndClipOnOpenGL
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/on_x_server.sh 1024x768x24 $<TARGET_FILE:frost_gl_helper>)
set_tests_properties(FrostGl.BlurAndClipOnOpenGL PROPERTIES
  ENVIRONMENT_MODIFICATION "QT_QUICK_BACKEND=unset:;QT_QPA_PLATFORM=set:xcb;QSG_RHI_BACKEND=set:opengl;LIBGL_ALWAYS_SOFTWARE=set:1"
  TIMEOUT 300)

# The clipboard on a real X server: xclip offers payloads and reads copies back.
target_link_libraries(x_clipboard_helper PRIVATE GTest::gtest)
add_test(NAME XClipboard.OffersAndCopiesOnX
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/on_x_server.sh 800x600x24 $<TARGET_FILE:x_clipboard_helper>)
set_tests_properties(XClipboard.OffersAndCopiesOnX PROPERTIES
  ENVIRONMENT_MODIFICATION "QT_QUICK_BACKEND=unset:;QT_QPA_PLATFORM=set:xcb"
  TIMEOUT 120)

# The find panel in replace mode with a regex error, drawn on a real X server
# in both languages; TESSIK_SAVE_GRABS=<folder> keeps the two images.
add_test(NAME FindPanel.RegexErrorUnderXvfb
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/on_x_server.sh 1600x900x24 $<TARGET_FILE:tests_widgets>
          --gtest_filter=RichDocEditorFindViewTest.TheReplacePanelShowsARegexErrorInEitherLanguage)
set_tests_properties(FindPanel.RegexErrorUnderXvfb PROPERTIES
  ENVIRONMENT_MODIFICATION "QT_QUICK_BACKEND=unset:;QT_QPA_PLATFORM=set:xcb;LIBGL_ALWAYS_SOFTWARE=set:1"
  TIMEOUT 300)

# The LaTeX preview pinned, dragged and zoomed to its largest on a real X
# server; TESSIK_SAVE_GRABS=<folder> keeps the image.
add_test(NAME LatexPreview.PinnedZoomedUnderXvfb
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/on_x_server.sh 1600x900x24 $<TARGET_FILE:tests_widgets>
          --gtest_filter=PointerViewTest.LatexPanelPinsDragsAndZoomsWithinBounds)
set_tests_properties(LatexPreview.PinnedZoomedUnderXvfb PROPERTIES
  ENVIRONMENT_MODIFICATION "QT_QUICK_BACKEND=unset:;QT_QPA_PLATFORM=set:xcb;LIBGL_ALWAYS_SOFTWARE=set:1"
  TIMEOUT 300)

# The hover cards (note preview with tags, web tooltip) and the link dialog
# and wiki list in both languages on a real X server; TESSIK_SAVE_GRABS=<folder>
# keeps the images.
add_test(NAME LinkOverlays.UnderXvfb
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/on_x_server.sh 1600x900x24 $<TARGET_FILE:tests_widgets>
          --gtest_filter=Languages/LinkOverlaysView.*)
set_tests_properties(LinkOverlays.UnderXvfb PROPERTIES
  ENVIRONMENT_MODIFICATION "QT_QUICK_BACKEND=unset:;QT_QPA_PLATFORM=set:xcb;LIBGL_ALWAYS_SOFTWARE=set:1"
  TIMEOUT 300)
