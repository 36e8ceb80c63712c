// Loaders beside a path that another thread keeps exchanging with a FIFO: a
// load that checked the path and then opened it again by name would, now and
// then, open the FIFO and wait for a writer for ever.
#include "core/Config.h"
#include "core/MemoryFile.h"

#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int least_loads = 200;

struct Outcomes {
    int loaded = 0;
    int refused = 0;
};

// Loads at least least_loads times, and on until both outcomes were met (or
// seconds have passed), while a second thread exchanges the file and the
// FIFO as fast as it can. A load stuck in the FIFO fails the test and is
// then freed by a writer on the FIFO, so the test ends either way.
Outcomes load_beside_swaps(const ScratchDir& scratch, const std::string& file,
                           const std::function<bool(const std::string&)>& load_once) {
    const std::string fifo = scratch.fifo("fifo");
    EXPECT_FALSE(fifo.empty());
    std::atomic<bool> swapping{true};
    std::thread swapper([&] {
        while (swapping.load())
            renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    });
    std::promise<Outcomes> done;
    std::future<Outcomes> result = done.get_future();
    std::thread loader([&] {
        Outcomes outcomes;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (outcomes.loaded + outcomes.refused < least_loads ||
               ((outcomes.loaded == 0 || outcomes.refused == 0) &&
                std::chrono::steady_clock::now() < give_up))
            (load_once(file) ? outcomes.loaded : outcomes.refused) += 1;
        done.set_value(outcomes);
    });
    const bool finished = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    swapping.store(false);
    swapper.join();
    EXPECT_TRUE(finished) << "a load waits on the FIFO";
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        // Whichever of the two names the FIFO holds now, a writer frees the
        // open stuck in it.
        for (const std::string& name : {file, fifo}) {
            const int writer = open(name.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
        }
    }
    loader.join();
    return result.get();
}

}  // namespace

TEST(SwappedFile, MemoryFileLoadsNeverWaitOnAFifo) {
    ScratchDir scratch;
    const std::string file = scratch.write("ship.png", std::string(1000, 'p'));
    const Outcomes outcomes = load_beside_swaps(scratch, file, [](const std::string& path) {
        MemoryFile memory;
        if (!memory.load(path.c_str())) return false;
        // A load that succeeds holds the file's bytes, whole.
        EXPECT_EQ(memory.size(), 1000u);
        return memory.size() == 1000u;
    });
    // Both the file and the FIFO were met.
    EXPECT_GT(outcomes.loaded, 0);
    EXPECT_GT(outcomes.refused, 0);
}

TEST(SwappedFile, ConfigLoadsNeverWaitOnAFifo) {
    ScratchDir scratch;
    const std::string file = scratch.write("config.txt", "[pipeline]\nvsync = 60\n");
    const Outcomes outcomes = load_beside_swaps(scratch, file, [](const std::string& path) {
        Config config;
        if (!config.load(String(path))) return false;
        EXPECT_EQ(config.get(String("pipeline"), String("vsync")).to_std_string(), "60");
        return true;
    });
    // Both the file and the FIFO were met.
    EXPECT_GT(outcomes.loaded, 0);
    EXPECT_GT(outcomes.refused, 0);
}
