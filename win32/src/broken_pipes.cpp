// The process's policy for pipes whose reader has gone. On the platform, a
// write into such a pipe fails with an error, which a writer of diagnostics
// ignores; here the kernel would end the process with SIGPIPE instead. Such
// writes fail here as they do there, from before main on.
//
// Nothing calls into this file: the layer's CMakeLists has every program
// that links the layer take it in (by this symbol), as a static library's
// linker would otherwise leave it out.
#include <csignal>

extern "C" [[maybe_unused]] const bool layer_broken_pipe_writes_fail = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();
