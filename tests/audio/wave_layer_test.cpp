// The waveOut calls themselves: on SDL's disk driver, which writes what the
// device plays to a file, and on the recording device's paced completion.
#include "fixtures.h"
#include "tests/core/own_user.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

WAVEFORMATEX pcm_format(WORD bits, WORD channels, DWORD rate) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = format.nBlockAlign * rate;
    return format;
}

WAVEFORMATEXTENSIBLE extensible_format(WORD bits, WORD channels, DWORD rate) {
    WAVEFORMATEXTENSIBLE format{};
    format.Format = pcm_format(bits, channels, rate);
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.cbSize = 22;
    format.Samples.wValidBitsPerSample = bits;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return format;
}

// A header over its own buffer of 16-bit samples all equal to value.
struct Buffer {
    Buffer(size_t samples, int16_t value) : data(samples * 2) {
        for (size_t i = 0; i < samples; ++i) std::memcpy(&data[i * 2], &value, 2);
        header.lpData = reinterpret_cast<LPSTR>(data.data());
        header.dwBufferLength = static_cast<DWORD>(data.size());
    }
    bool done() const { return header.dwFlags & WHDR_DONE; }
    Bytes data;
    WAVEHDR header{};
};

class WaveOutDisk : public AudioSuite {
protected:
    void SetUp() override {
        AudioSuite::SetUp();
        path = scratch_dir() + "/played.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        WAVEFORMATEXTENSIBLE format = extensible_format(16, 2, 44100);
        ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format.Format, 0, 0, CALLBACK_NULL),
                  MMSYSERR_NOERROR);
    }

    MMRESULT prepare_and_write(Buffer& buffer) {
        EXPECT_EQ(waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        return waveOutWrite(device, &buffer.header, sizeof(WAVEHDR));
    }

    std::string path;
    HWAVEOUT device = nullptr;
};

TEST_F(WaveOutDisk, PlaysHeadersInOrderAndMarksEachDone) {
    // 100 ms each at 44100 Hz stereo.
    constexpr auto buffer_duration = std::chrono::milliseconds(100);
    Buffer buffers[] = {{8820, 1000}, {8820, 2000}, {8820, 3000}};
    const auto first_written = std::chrono::steady_clock::now();
    for (Buffer& buffer : buffers) ASSERT_EQ(prepare_and_write(buffer), MMSYSERR_NOERROR);
    EXPECT_TRUE(buffers[2].header.dwFlags & WHDR_INQUEUE);
    EXPECT_EQ(waveOutUnprepareHeader(device, &buffers[2].header, sizeof(WAVEHDR)),
              WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);

    // Done strictly in order of writing, and out of the queue once done: at
    // every look the done headers are the first ones written, however late
    // the look comes. The look goes from the last header back to the first,
    // so a header done in between cannot pass for one done out of order.
    // A header is done only once the device has taken it, which it does at
    // the pace it plays: not before the headers ahead of it have played. A
    // late look only makes that time longer.
    size_t most_done = 0;
    ASSERT_TRUE(eventually(
        [&] {
            size_t done = 0;
            bool gap = false;
            for (size_t i = std::size(buffers); i-- > 0;) {
                if (buffers[i].done()) {
                    EXPECT_FALSE(buffers[i].header.dwFlags & WHDR_INQUEUE) << i;
                    done = std::max(done, i + 1);
                } else if (done > 0) {
                    gap = true;
                }
            }
            EXPECT_FALSE(gap) << "a header done before an earlier one";
            EXPECT_GE(done, most_done) << "a done header no longer done";
            const auto elapsed = std::chrono::steady_clock::now() - first_written;
            for (size_t i = most_done; i < done; ++i)
                EXPECT_GE(elapsed, static_cast<long>(i) * buffer_duration)
                    << "header " << i << " done before the device could have taken it";
            most_done = std::max(most_done, done);
            return done == std::size(buffers);
        },
        5));
    for (Buffer& buffer : buffers) {
        EXPECT_EQ(waveOutUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR)),
                  MMSYSERR_NOERROR);
        EXPECT_FALSE(buffer.header.dwFlags & WHDR_PREPARED);
    }
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_INVALHANDLE);

    // Silence until the first write, the three buffers back to back, silence after.
    Bytes played = read_file(path);
    size_t first = 0;
    while (first < played.size() && played[first] == 0) ++first;
    ASSERT_EQ(first % 4, 0u);
    Bytes expected;
    for (Buffer& buffer : buffers)
        expected.insert(expected.end(), buffer.data.begin(), buffer.data.end());
    ASSERT_GE(played.size(), first + expected.size());
    EXPECT_TRUE(
        std::equal(expected.begin(), expected.end(), played.begin() + static_cast<long>(first)));
    for (size_t i = first + expected.size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0) << i;
}

TEST_F(WaveOutDisk, ResetReturnsEveryQueuedHeader) {
    Buffer buffers[] = {{44100, 1}, {44100, 2}};
    for (Buffer& buffer : buffers) ASSERT_EQ(prepare_and_write(buffer), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    for (Buffer& buffer : buffers) {
        EXPECT_TRUE(buffer.done());
        EXPECT_FALSE(buffer.header.dwFlags & WHDR_INQUEUE);
        EXPECT_EQ(waveOutUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR)),
                  MMSYSERR_NOERROR);
    }
    // Writing goes on after a reset.
    Buffer more(441, 3);
    ASSERT_EQ(prepare_and_write(more), MMSYSERR_NOERROR);
    EXPECT_TRUE(eventually([&] { return more.done(); }, 5));
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(WaveOutDisk, MisusedCallsFailWithTheirCodes) {
    Buffer buffer(16, 1);
    EXPECT_EQ(waveOutWrite(device, &buffer.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR) - 1),
              MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutPrepareHeader(device, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
    // Unpreparing an unprepared header does nothing.
    EXPECT_EQ(waveOutUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    HWAVEOUT dead = reinterpret_cast<HWAVEOUT>(0x12345);
    EXPECT_EQ(waveOutPrepareHeader(dead, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutWrite(nullptr, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutReset(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// A device slow to open (SDL's disk driver on a FIFO whose reader opens it
// only after longer than waveOutOpen waits): the handle is returned anyway,
// the headers written meanwhile are done at their pace, and what they held
// is played, in order, once the device answers.
TEST_F(WaveOutDisk, SlowDeviceDelaysItsSoundWithoutLosingIt) {
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    std::string fifo = scratch_dir() + "/slow-speakers";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
    std::atomic<size_t> heard{0};
    Bytes played;
    std::thread reader([&] {
        // Later than waveOutOpen waits: the slowness itself, not a wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(4000));
        int in = open(fifo.c_str(), O_RDONLY);
        if (in < 0) return;
        uint8_t chunk[4096];
        ssize_t got;
        while ((got = read(in, chunk, sizeof chunk)) > 0) {
            played.insert(played.end(), chunk, chunk + got);
            heard = played.size();
        }
        close(in);
    });
    WAVEFORMATEXTENSIBLE format = extensible_format(16, 2, 44100);
    Buffer buffers[] = {{8820, 1000}, {8820, 2000}, {8820, 3000}};
    MMRESULT opened = waveOutOpen(&device, WAVE_MAPPER, &format.Format, 0, 0, CALLBACK_NULL);
    EXPECT_EQ(opened, MMSYSERR_NOERROR);
    if (opened == MMSYSERR_NOERROR) {
        for (Buffer& buffer : buffers) EXPECT_EQ(prepare_and_write(buffer), MMSYSERR_NOERROR);
        for (Buffer& buffer : buffers) EXPECT_TRUE(eventually([&] { return buffer.done(); }, 5));
        size_t expected_size = 3 * buffers[0].data.size();
        EXPECT_TRUE(eventually([&] { return heard >= expected_size + 16384; }, 20));
        EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    }
    // The reader ends once the device's writer has closed the FIFO.
    reader.join();
    if (opened != MMSYSERR_NOERROR) return;

    size_t first = 0;
    while (first < played.size() && played[first] == 0) ++first;
    Bytes expected;
    for (Buffer& buffer : buffers)
        expected.insert(expected.end(), buffer.data.begin(), buffer.data.end());
    ASSERT_GE(played.size(), first + expected.size());
    EXPECT_TRUE(
        std::equal(expected.begin(), expected.end(), played.begin() + static_cast<long>(first)));
}

// A device that stops asking for data while it plays (SDL's disk driver on
// a FIFO whose reader pauses for seconds: its write, and so its callback,
// stops) is taken for lost: the headers written meanwhile are done at their
// pace, so the application is not held up for the stall, and sound reaches
// the reader again once it reads on.
TEST_F(WaveOutDisk, DeviceThatStopsAskingDoesNotHoldUpTheQueue) {
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    std::string fifo = scratch_dir() + "/pausing-speakers";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
    constexpr auto stall = std::chrono::seconds(4);
    std::atomic<bool> reading_again{false};
    Bytes played;
    std::thread reader([&] {
        int in = open(fifo.c_str(), O_RDONLY);
        if (in < 0) return;
        uint8_t chunk[4096];
        ssize_t got = 0;
        size_t taken = 0;
        while (taken < 65536 && (got = read(in, chunk, sizeof chunk)) > 0)
            taken += static_cast<size_t>(got);
        // The stall itself, made by the test.
        std::this_thread::sleep_for(stall);
        reading_again = true;
        while ((got = read(in, chunk, sizeof chunk)) > 0)
            played.insert(played.end(), chunk, chunk + got);
        close(in);
    });
    WAVEFORMATEXTENSIBLE format = extensible_format(16, 2, 44100);
    MMRESULT opened = waveOutOpen(&device, WAVE_MAPPER, &format.Format, 0, 0, CALLBACK_NULL);
    EXPECT_EQ(opened, MMSYSERR_NOERROR);
    // 3 s of sound in buffers of 100 ms, three queued at most, as the mixer
    // writes; the last one's samples are told apart.
    std::vector<std::unique_ptr<Buffer>> buffers;
    for (int16_t value = 1; value <= 30; ++value)
        buffers.push_back(std::make_unique<Buffer>(8820, static_cast<int16_t>(value * 100)));
    auto start = std::chrono::steady_clock::now();
    bool all_done = false;
    if (opened == MMSYSERR_NOERROR) {
        for (size_t i = 0; i < buffers.size(); ++i) {
            if (i >= 3 && !eventually([&] { return buffers[i - 3]->done(); }, 10)) break;
            EXPECT_EQ(prepare_and_write(*buffers[i]), MMSYSERR_NOERROR);
        }
        all_done = eventually([&] { return buffers.back()->done(); }, 10);
    }
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(all_done);
    // Held up for the whole stall, it would take 3 s and the stall.
    EXPECT_LT(took, std::chrono::seconds(3) + stall - std::chrono::seconds(1));
    // More sound written once the reader reads again reaches it.
    EXPECT_TRUE(eventually([&] { return reading_again.load(); }, 10));
    Buffer after(44100, 7777);
    if (opened == MMSYSERR_NOERROR) {
        EXPECT_EQ(prepare_and_write(after), MMSYSERR_NOERROR);
        EXPECT_TRUE(eventually([&] { return after.done(); }, 10));
        EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    }
    reader.join();
    const uint8_t* marker_bytes = after.data.data();
    auto found = std::search(played.begin(), played.end(), marker_bytes, marker_bytes + 64);
    EXPECT_NE(found, played.end()) << "no sound after the reader read on";
}

class WaveOutOpen : public AudioSuite {};
class WaveOutRecorder : public AudioSuite {};

TEST_F(WaveOutOpen, RefusesWhatItCannotPlay) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (scratch_dir() + "/refused.raw").c_str(), 1);
    HWAVEOUT device = nullptr;
    WAVEFORMATEXTENSIBLE good = extensible_format(16, 2, 44100);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &good.Format, 0, 0, CALLBACK_NULL),
              MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, nullptr, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(&device, 1, &good.Format, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &good.Format, 0, 0, 0x00030000),
              MMSYSERR_INVALFLAG);

    struct Case {
        const char* what;
        WAVEFORMATEXTENSIBLE format;
    };
    Case cases[] = {
        {"24 bits", extensible_format(24, 2, 44100)},
        {"12 bits", extensible_format(12, 2, 44100)},
        {"no channels", extensible_format(16, 0, 44100)},
        {"nine channels", extensible_format(16, 9, 44100)},
        {"rate 0", extensible_format(16, 2, 0)},
        {"block align", extensible_format(16, 2, 44100)},
        {"short extension", extensible_format(16, 2, 44100)},
        {"float subformat", extensible_format(32, 2, 44100)},
        {"valid bits", extensible_format(16, 2, 44100)},
        {"float tag", extensible_format(32, 2, 44100)},
    };
    cases[5].format.Format.nBlockAlign = 2;
    cases[6].format.Format.cbSize = 0;
    cases[7].format.SubFormat.Data1 = 3;
    cases[8].format.Samples.wValidBitsPerSample = 12;
    cases[9].format.Format = pcm_format(32, 2, 44100);
    cases[9].format.Format.wFormatTag = 3;
    for (Case& c : cases)
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &c.format.Format, 0, 0, CALLBACK_NULL),
                  WAVERR_BADFORMAT)
            << c.what;

    // Plain PCM records open too, several at once, 8 bits included.
    WAVEFORMATEX plain = pcm_format(8, 1, 22050);
    HWAVEOUT second = nullptr;
    ASSERT_EQ(waveOutOpen(&device, 0, &plain, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutOpen(&second, WAVE_MAPPER, &good.Format, 0, 0, CALLBACK_NULL),
              MMSYSERR_NOERROR);
    EXPECT_NE(device, second);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(second), MMSYSERR_NOERROR);
}

// SDL picks its audio driver once per process, so this runs in a fresh one.
TEST_F(WaveOutOpen, NoAudioDriverIsAnError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no such driver", 1);
            HWAVEOUT device = nullptr;
            WAVEFORMATEXTENSIBLE format = extensible_format(16, 2, 44100);
            MMRESULT result =
                waveOutOpen(&device, WAVE_MAPPER, &format.Format, 0, 0, CALLBACK_NULL);
            std::exit(static_cast<int>(result));
        },
        ::testing::ExitedWithCode(MMSYSERR_NODRIVER), "");
}

// A device whose thread cannot start (the user is at the task limit) is an
// open that fails, never the end of the process; a later open, once a task
// is free, succeeds. Root is not held to the limit, so the child gives up
// root first.
TEST_F(WaveOutOpen, ThreadThatCannotStartFailsTheOpenOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int lost_privileges = 2, opened_at_limit = 3, not_opened_after = 4, ended = 0;
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (getuid() == 0 && !become_user_of_its_own()) std::_Exit(lost_privileges);
            rlimit limit{};
            getrlimit(RLIMIT_NPROC, &limit);
            rlimit none = limit;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_NPROC, &none);
            HWAVEOUT device = nullptr;
            WAVEFORMATEXTENSIBLE format = extensible_format(16, 2, 44100);
            if (waveOutOpen(&device, WAVE_MAPPER, &format.Format, 0, 0, CALLBACK_NULL) ==
                MMSYSERR_NOERROR)
                std::_Exit(opened_at_limit);
            setrlimit(RLIMIT_NPROC, &limit);
            if (waveOutOpen(&device, WAVE_MAPPER, &format.Format, 0, 0, CALLBACK_NULL) !=
                MMSYSERR_NOERROR)
                std::_Exit(not_opened_after);
            waveOutClose(device);
            std::_Exit(ended);
        },
        ::testing::ExitedWithCode(0), "");
}

// SDL's dummy driver allows one open device at a time and refuses another at
// once. A device closed on one thread while the next opens on another, as
// the mixer's outputs come and go, thousands of times: every open succeeds,
// as nothing a close left behind holds the device.
TEST_F(WaveOutOpen, DevicesOpenedAndClosedThousandsOfTimes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // 2048 frames take 5.3 ms at this rate: a quick device.
            WAVEFORMATEXTENSIBLE format = extensible_format(8, 1, 384000);
            int failures = 0;
            HWAVEOUT previous = nullptr;
            for (int round = 0; round < 1000; ++round) {
                HWAVEOUT device = nullptr;
                std::atomic<bool> closing{false};
                std::thread closer;
                if (previous) {
                    closer = std::thread([&, handle = previous] {
                        closing = true;
                        waveOutClose(handle);
                    });
                    while (!closing) std::this_thread::yield();
                }
                if (waveOutOpen(&device, WAVE_MAPPER, &format.Format, 0, 0, CALLBACK_NULL) !=
                    MMSYSERR_NOERROR) {
                    ++failures;
                    device = nullptr;
                }
                if (closer.joinable()) closer.join();
                // Every tenth device plays a little before its close.
                if (device && round % 10 == 0) {
                    Buffer buffer(512, 1);
                    waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR));
                    waveOutWrite(device, &buffer.header, sizeof(WAVEHDR));
                    while (!buffer.done())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    waveOutUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR));
                }
                previous = device;
            }
            if (previous) waveOutClose(previous);
            std::_Exit(std::min(failures, 100));
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WaveOutRecorder, PacedCompletionFollowsPlayTime) {
    testing_wave_record(WaveCompletion::paced);
    WAVEFORMATEXTENSIBLE format = extensible_format(16, 1, 10000);
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format.Format, 0, 0, CALLBACK_NULL),
              MMSYSERR_NOERROR);
    // 200 ms each.
    Buffer buffers[] = {{2000, 1}, {2000, 2}};
    auto start = std::chrono::steady_clock::now();
    for (Buffer& buffer : buffers) {
        ASSERT_EQ(waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // One after the other: whenever the second is done, so is the first.
    ASSERT_TRUE(eventually(
        [&] {
            bool second = buffers[1].done();
            EXPECT_TRUE(!second || buffers[0].done());
            return second;
        },
        5));
    // Done no sooner than their play time after the first write.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);

    auto recordings = testing_wave_recordings();
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_EQ(recordings[0].format.Format.nSamplesPerSec, 10000u);
    ASSERT_EQ(recordings[0].buffers.size(), 2u);
    EXPECT_TRUE(recordings[0].buffers[1] == buffers[1].data);
}

// A handle closed on one thread while another writes to it, resets it and
// prepares headers on it: every call either uses the device or is told the
// handle is gone, and nothing is used after it is freed (the sanitizers'
// builds tell).
TEST_F(WaveOutRecorder, HandleClosedWhileAnotherThreadWrites) {
    testing_wave_record(WaveCompletion::immediate);
    WAVEFORMATEXTENSIBLE format = extensible_format(16, 1, 10000);
    for (int round = 0; round < 1000; ++round) {
        HWAVEOUT device = nullptr;
        ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format.Format, 0, 0, CALLBACK_NULL),
                  MMSYSERR_NOERROR);
        std::atomic<int> calls{0};
        std::atomic<bool> unexpected{false};
        std::thread writer([&] {
            Buffer buffer(16, 1);
            for (;;) {
                MMRESULT prepared = waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR));
                MMRESULT written = waveOutWrite(device, &buffer.header, sizeof(WAVEHDR));
                MMRESULT reset = waveOutReset(device);
                MMRESULT unprepared =
                    waveOutUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR));
                ++calls;
                for (MMRESULT result : {prepared, written, reset, unprepared})
                    if (result != MMSYSERR_NOERROR && result != MMSYSERR_INVALHANDLE)
                        unexpected = true;
                if (written == MMSYSERR_INVALHANDLE) {
                    // Never queued on a closed device.
                    if (buffer.header.dwFlags & WHDR_INQUEUE) unexpected = true;
                    return;
                }
            }
        });
        ASSERT_TRUE(eventually([&] { return calls > round % 5; }, 5));
        // The writer's header is done at once, so the close is refused at
        // most while the header is in the queue.
        MMRESULT closed;
        while ((closed = waveOutClose(device)) == WAVERR_STILLPLAYING) std::this_thread::yield();
        EXPECT_EQ(closed, MMSYSERR_NOERROR);
        writer.join();
        ASSERT_FALSE(unexpected) << "round " << round;
    }
}

}  // namespace
