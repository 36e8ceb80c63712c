# Many play -> title cycles of the real Game in one process: the resident
# memory after the warm-up and at the end.
add_executable(bench_session ${CMAKE_CURRENT_LIST_DIR}/session.cpp)
target_link_libraries(bench_session PRIVATE game graphics_gl_window win32_testing lodepng::lodepng benchmark::benchmark)
target_compile_definitions(bench_session PRIVATE RUN_FOLDER="${CMAKE_BINARY_DIR}/run")
add_dependencies(bench_session run_folder)
