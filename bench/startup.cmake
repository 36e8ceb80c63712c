# Start-up time of the built program in its run folder: from launch to its
# first presented frame (run under Xvfb), beside a floor that starts the
# same way but only makes the OpenGL context and presents one frame, and a
# peer, a plain SDL2 program that loads the same images and glyphs and
# presents the same title screen with SDL2's renderer. The probe library,
# preloaded into the game and the floor, notes when the first frame reaches
# the screen; the peer notes it itself.
add_library(bench_startup_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/startup_probe.cpp)
target_link_libraries(bench_startup_probe PRIVATE ${CMAKE_DL_LIBS})
add_executable(bench_startup_floor ${CMAKE_CURRENT_LIST_DIR}/startup_floor.cpp)
target_link_libraries(bench_startup_floor PRIVATE platform_main graphics)
add_executable(bench_startup_peer ${CMAKE_CURRENT_LIST_DIR}/startup_peer.cpp)
target_link_libraries(bench_startup_peer PRIVATE PkgConfig::SDL2 PkgConfig::FREETYPE lodepng::lodepng)
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_link_libraries(bench_startup PRIVATE benchmark::benchmark)
target_compile_definitions(bench_startup PRIVATE
  QUILLFEN_PROGRAM="$<TARGET_FILE:quillfen>"
  QUILLFEN_STARTUP_FLOOR="$<TARGET_FILE:bench_startup_floor>"
  QUILLFEN_STARTUP_PROBE="$<TARGET_FILE:bench_startup_probe>"
  QUILLFEN_STARTUP_PEER="$<TARGET_FILE:bench_startup_peer>"
  QUILLFEN_RUN_FOLDER="${CMAKE_BINARY_DIR}/run")
add_dependencies(bench_startup quillfen bench_startup_floor bench_startup_probe bench_startup_peer
                 run_folder)
