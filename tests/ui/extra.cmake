# The note graph's edges on a real OpenGL scene graph: an X server of its own (tests/support/on_x_server.sh)
# and Mesa's software OpenGL, so it runs on machines without a GPU as well.
target_link_libraries(graph_edge_gl_helper PRIVATE GTest::gtest Qt6::Test)
add_test(NAME GraphEdgeGl.EdgesOnOpenGL
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/on_x_server.sh 1024x768x24 $<TARGET_FILE:graph_edge_gl_helper>)
set_tests_properties(GraphEdgeGl.EdgesOnOpenGL PROPERTIES
  ENVIRONMENT_MODIFICATION "QT_QUICK_BACKEND=unset:;QT_QPA_PLATFORM=set:xcb;QSG_RHI_BACKEND=set:opengl;LIBGL_ALWAYS_SOFTWARE=set:1"
  TIMEOUT 300)
