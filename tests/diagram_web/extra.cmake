# The web page backend's tests and only they link Qt WebEngine.
target_link_libraries(tests_diagram_web PRIVATE tessik_diagram_web)
