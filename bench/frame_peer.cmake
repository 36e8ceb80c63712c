# The game's frame against SDL2's renderer drawing the same frame: CPU time
# per presented frame of the title screen and of a busy play frame, in one
# process, interleaved.
add_executable(bench_frame_peer ${CMAKE_CURRENT_LIST_DIR}/frame_peer.cpp)
target_link_libraries(bench_frame_peer PRIVATE game graphics_gl_window win32_testing
                                               benchmark::benchmark PkgConfig::SDL2)
target_compile_definitions(bench_frame_peer PRIVATE RUN_FOLDER="${CMAKE_BINARY_DIR}/run")
add_dependencies(bench_frame_peer run_folder)
