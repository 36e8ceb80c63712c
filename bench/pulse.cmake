# Underruns of playback through a private sound server beside busy threads.
add_executable(bench_pulse ${CMAKE_CURRENT_LIST_DIR}/pulse.cpp)
target_link_libraries(bench_pulse PRIVATE audio benchmark::benchmark)
# Quoted for the shell that runs it, wherever the checkout lies.
target_compile_definitions(bench_pulse PRIVATE
                           QUILLFEN_PULSE_SERVER="'${PROJECT_SOURCE_DIR}/tests/audio/pulse_server.sh'")
