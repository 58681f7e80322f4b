# The leak checker at the exit of a process whose loaded library has a
# thread-local block where clang 14's checker misreads it
# (dynamic_tls_exit_helper.cpp). A program of its own: the block's place
# depends on every allocation before it, which no test process controls.
set(dir "${CMAKE_CURRENT_SOURCE_DIR}/sanitizers")
add_library(dynamic_tls_module MODULE "${dir}/dynamic_tls_module.cpp")
add_executable(dynamic_tls_exit_helper "${dir}/dynamic_tls_exit_helper.cpp")
target_link_libraries(dynamic_tls_exit_helper PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(dynamic_tls_exit_helper dynamic_tls_module)
set_target_properties(dynamic_tls_module dynamic_tls_exit_helper PROPERTIES TESSIK_NO_FUZZ_COVERAGE ON)
set_target_properties(dynamic_tls_module PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/test-helpers")
set_target_properties(dynamic_tls_exit_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/test-helpers")
add_test(NAME LeakCheck.EndsWithALoadedLibrarysThreadLocal
  COMMAND "$<TARGET_FILE:dynamic_tls_exit_helper>" "$<TARGET_FILE:dynamic_tls_module>")
set_tests_properties(LeakCheck.EndsWithALoadedLibrarysThreadLocal PROPERTIES TIMEOUT 60)
