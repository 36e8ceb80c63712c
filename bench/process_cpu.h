// CPU milliseconds so far of every thread of the process (the driver's
// rasteriser threads included), for the benchmarks that weigh a frame's
// whole cost.
#pragma once

#include <sys/resource.h>

inline double process_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
