// The sound card backend of the waveOut calls (wave_backend.h): each open
// device is an SDL audio device, whose own audio thread pulls the queued
// headers through a callback.
//
// Lock order: the layer's lock, then a stream's lock (SdlStream), then one
// queue's lock, then the lock all streams share (Streams). SDL holds its own
// device lock around the callback, which takes the stream's and the queue's;
// so no SDL call that takes SDL's device lock is made while either is held,
// and none at all while the shared lock is held.
#include <windows.h>

#include "layer.h"
#include "wave_backend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The PCM layouts SDL can play as they are.
SDL_AudioFormat sdl_format(WORD bits) {
    switch (bits) {
        case 8:
            return AUDIO_U8;
        case 16:
            return AUDIO_S16LSB;
        case 32:
            return AUDIO_S32LSB;
        default:
            return 0;
    }
}

// SDL keeps data per calling thread (its error text, for one) and frees it
// only when that thread asks; the threads that open, start and close devices
// end on their own, so each lets it go as it ends.
struct SdlThreadData {
    ~SdlThreadData() { SDL_TLSCleanup(); }
};

void using_sdl_on_this_thread() {
    thread_local SdlThreadData data;
    (void)data;
}

// Samples of each channel that SDL's audio thread asks for at once; SDL asks
// a sound server to buffer about as much again, so this is what a busy
// machine may delay SDL's thread by before the server runs dry, and about
// half of what the device adds to the application's own queue. With 1024
// frames (23 ms at 44100 Hz) a loaded machine's server ran dry now and then.
// 2048 is the most an application that keeps three buffers of 1024 frames
// queued can feed: a block takes two of them, and they are done only with
// the next block.
constexpr Uint16 callback_frames = 2048;
// Blocks that SDL's audio thread asks for after the one that took a
// header's last byte before that byte has played: the block is handed to
// the driver once the callback returns, and the driver asks for the next one
// only when it has room for it, that is once the block before has gone out.
constexpr std::uint64_t blocks_until_played = 1;
// How long waveOutOpen waits for the device to answer (the first open
// starts SDL's audio and connects to the sound server, which took up to two
// seconds on a busy machine under the thread sanitizer). A device slower
// than that (a loaded machine, a file its reader opens late) is waited for
// behind the handle, which waveOutOpen then returns: until the device
// answers, the queue is played at its pace into what the device owes, and
// every other open fails at once, as SDL would only make it wait behind
// this one. A device that never answers so costs its own sound only.
constexpr auto open_answer_time = std::chrono::milliseconds(2500);
// The sound a device slow to open owes, in seconds of the handle's format:
// what is written while it has not answered, played once it does. What is
// written beyond that is played into nothing.
constexpr DWORD owed_seconds = 10;
// How long waveOutClose waits for the device to let go; one that does not is
// left to close by itself.
constexpr auto close_answer_time = std::chrono::milliseconds(500);
// How long an open that SDL refused while another device of the layer was
// open waits for one to close before it tries once more: some of SDL's
// drivers (dummy) allow one open device at a time and refuse another at
// once, and the application may open a device as it closes another on
// another thread (a close plays out what the device holds first, and on a
// busy machine it took longer than waveOutClose waits). Less than
// waveOutOpen waits, so that a device refused for one held open is told.
constexpr auto refused_open_wait = std::chrono::milliseconds(2000);
// How often the device's thread looks whether the device is lost, and how
// often it then tries to open it anew.
constexpr auto loss_check_interval = std::chrono::milliseconds(50);
constexpr auto reopen_interval = std::chrono::milliseconds(200);
// A playing device that has asked for no block for this long is lost too:
// some drivers never report a sound server that went away, their callback
// just stops (SDL's PipeWire driver). Many blocks' time (one is 46 ms at
// 44100 Hz), so that a late block on a machine loaded many times over is
// not taken for it, and short enough that a server back at once is heard
// within a second; a device so mistaken is taken back when it asks again.
constexpr auto stall_time = std::chrono::milliseconds(750);
// Blocks a device opened anew asks for before the devices that stopped
// asking are taken for dead and closed; and how many of those are kept at
// most before no other is opened.
constexpr std::uint64_t healthy_blocks = 10;
constexpr std::size_t most_stalled = 2;
// How long the process's end waits for device threads still closing before
// it ends without them.
constexpr auto exit_answer_time = std::chrono::milliseconds(1000);

using Clock = std::chrono::steady_clock;

// What every stream shares; never destroyed, as device threads may still run
// at process exit. Its lock is the innermost.
struct Streams {
    // Guards everything below and the counted flags of every SdlStream.
    std::mutex lock;
    std::condition_variable changed;
    // SDL devices opened and not closed yet.
    int devices_open = 0;
    // Device threads and closers that have not ended.
    int threads = 0;
    // Opens waveOutOpen stopped waiting for that are not answered yet.
    int unanswered_opens = 0;
};

Streams& streams() {
    static Streams* shared = new Streams;
    return *shared;
}

int devices_open() {
    Streams& shared = streams();
    std::lock_guard<std::mutex> guard(shared.lock);
    return shared.devices_open;
}

// Whether fewer SDL devices than before are open, or become so within a while.
bool device_closed_since(int before) {
    Streams& shared = streams();
    std::unique_lock<std::mutex> held(shared.lock);
    return shared.changed.wait_for(held, refused_open_wait,
                                   [&] { return shared.devices_open < before; });
}

// Closes an SDL device (waiting for SDL's audio thread to leave the
// callback).
void close_device(SDL_AudioDeviceID id) {
    SDL_CloseAudioDevice(id);
    Streams& shared = streams();
    std::lock_guard<std::mutex> guard(shared.lock);
    --shared.devices_open;
    shared.changed.notify_all();
}

// Counts a thread that is about to start, or one that ended or never
// started.
void thread_starts() {
    Streams& shared = streams();
    std::lock_guard<std::mutex> guard(shared.lock);
    ++shared.threads;
}

void thread_ends() {
    Streams& shared = streams();
    std::lock_guard<std::mutex> guard(shared.lock);
    --shared.threads;
    shared.changed.notify_all();
}

// At process exit, before the standard streams are flushed: a device thread
// may be stuck in SDL for good (closing a disk device whose write into a
// FIFO never returns, as its reader stopped reading), and exit() would
// flush that device's stdio stream and wait with it. After a while the
// process ends without them, with the program's own output flushed and its
// exit status.
void end_without_stuck_devices(int status, void*) {
    Streams& shared = streams();
    std::unique_lock<std::mutex> held(shared.lock);
    if (shared.changed.wait_for(held, exit_answer_time, [&] { return shared.threads == 0; }))
        return;
    held.unlock();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// Made before any static object of the program, so that it runs after each
// is destroyed (the engine closes its devices then), just before the
// standard streams are flushed.
[[gnu::constructor(101)]] void watch_exit() { on_exit(end_without_stuck_devices, nullptr); }

// One waveOut handle's stream to the sound card, shared by the handle, the
// thread that makes every SDL call for it, SDL's audio threads and, while
// the first open is unanswered, a stand-in.
//
// Every SDL call that can wait for the device (starting the audio
// subsystem, opening, closing) is made on the device's own thread, so that
// waveOutOpen, waveOutWrite and waveOutClose wait for a device that does
// not answer only as long as they choose. The SDL device is opened again
// when it is lost (SDL reports it stopped, or it stops asking for blocks),
// while the handle stays the same. Until then a device that SDL reports
// lost goes on taking the queue at its pace into nothing, and while no
// device plays at all the queue is paced here, so that what plays after
// its return is what the application writes then.
struct SdlStream : std::enable_shared_from_this<SdlStream> {
    // The SDL device of one open: the callback's userdata, so that the
    // callback of a lost device tells it is no longer the one that plays.
    struct Opened {
        SdlStream* stream;
        SDL_AudioDeviceID id = 0;
    };

    // SDL's audio thread asks for the next length bytes of opened's device.
    static void SDLCALL play_queued(void* userdata, Uint8* buffer, int length);
    // The device's thread.
    void run();
    // Plays the queue while the first open is unanswered.
    void stand_in();
    // Opens an SDL device for the format, paused; 0 when that failed.
    // Lock not held.
    SDL_AudioDeviceID open_device(Opened& opened);
    // With no device playing: completes the headers whose play time has
    // passed (lock held). Returns how long until the next one is due.
    Clock::duration pace(Clock::time_point now);
    // Hands the devices that stopped asking to a thread that closes them
    // (lock held).
    void close_stalled();

    WAVEFORMATEX format{};
    DWORD bytes_per_second = 0;
    // Guards everything below but opens.
    std::mutex lock;
    // Announces the answer of the first open, each write, the close and the
    // end of the device's thread.
    std::condition_variable changed;
    // The handle's queue; null once the handle is closed.
    WaveQueue* queue = nullptr;
    // The device that plays the queue; 0 while none does.
    SDL_AudioDeviceID current = 0;
    // Devices taken for lost as they stopped asking for blocks, until one
    // asks again or another has played a while; closed then, as closing
    // one may wait for good.
    std::vector<SDL_AudioDeviceID> stalled;
    Uint8 silence = 0;
    // Blocks the playing device has asked for, over every device opened;
    // when it last asked; how many had been asked for when it began.
    std::uint64_t blocks = 0;
    Clock::time_point last_block;
    std::uint64_t first_block = 0;
    // The block that took the last byte written so far.
    std::uint64_t last_data_block = 0;
    // While no device plays: when the oldest header is due, for which one
    // (the queue's departures then), and when the one before it was.
    Clock::time_point pace_due;
    std::uint64_t paced_departure = ~std::uint64_t{0};
    Clock::time_point last_due;
    // What the first device owes, from owed_read on.
    std::vector<Uint8> owed;
    std::size_t owed_read = 0;
    bool played = false;
    bool answered = false;
    MMRESULT result = MMSYSERR_NOERROR;
    // waveOutOpen stopped waiting for the answer and returned the handle.
    bool handed_out = false;
    bool start_asked = false;
    bool closing = false;
    bool finished = false;
    // Each open's record, the callback's userdata, which lives until the
    // stream does; a deque keeps them in place. The device thread's alone.
    std::deque<Opened> opens;
};

void SDLCALL SdlStream::play_queued(void* userdata, Uint8* buffer, int length) {
    Opened& opened = *static_cast<Opened*>(userdata);
    SdlStream& stream = *opened.stream;
    DWORD wanted = static_cast<DWORD>(length);
    DWORD filled = 0;
    std::lock_guard<std::mutex> guard(stream.lock);
    // A device mistaken for lost asks again: it plays on.
    if (stream.current == 0) {
        auto found = std::find(stream.stalled.begin(), stream.stalled.end(), opened.id);
        if (found != stream.stalled.end()) {
            stream.current = opened.id;
            stream.stalled.erase(found);
        }
    }
    if (opened.id == stream.current) {
        ++stream.blocks;
        stream.last_block = Clock::now();
        DWORD owing = static_cast<DWORD>(stream.owed.size() - stream.owed_read);
        if (owing > 0) {
            DWORD take = std::min(wanted, owing);
            std::memcpy(buffer, stream.owed.data() + stream.owed_read, take);
            filled = take;
            stream.owed_read += take;
            stream.last_data_block = stream.blocks;
            if (stream.owed_read == stream.owed.size()) {
                stream.owed.clear();
                stream.owed.shrink_to_fit();
                stream.owed_read = 0;
            }
        }
    }
    if (opened.id == stream.current && stream.queue) {
        WaveQueue& queue = *stream.queue;
        std::lock_guard<std::mutex> queue_guard(queue.lock);
        while (!queue.taken.empty() && queue.taken.front() <= stream.blocks) queue.complete_front();
        std::size_t next = queue.taken.size();
        while (filled < wanted && next < queue.headers.size()) {
            WAVEHDR* header = queue.headers[next];
            DWORD take = std::min(wanted - filled, header->dwBufferLength - queue.offset);
            std::memcpy(buffer + filled, header->lpData + queue.offset, take);
            filled += take;
            queue.offset += take;
            if (queue.offset >= header->dwBufferLength) {
                queue.taken.push_back(stream.blocks + blocks_until_played);
                queue.offset = 0;
                ++next;
            }
            stream.last_data_block = stream.blocks;
        }
    }
    std::memset(buffer + filled, stream.silence, wanted - filled);
}

SDL_AudioDeviceID SdlStream::open_device(Opened& opened) {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.nSamplesPerSec);
    wanted.format = sdl_format(format.wBitsPerSample);
    wanted.channels = static_cast<Uint8>(format.nChannels);
    wanted.samples = callback_frames;
    wanted.callback = play_queued;
    wanted.userdata = &opened;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    // Refused while other handles' devices were open: one may be closing.
    // This stream's own (a lost one) closes only once another plays.
    int own = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        own = (current != 0 ? 1 : 0) + static_cast<int>(stalled.size());
    }
    int before = devices_open();
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0 && before > own && device_closed_since(before))
        id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id != 0) {
        {
            Streams& shared = streams();
            std::lock_guard<std::mutex> guard(shared.lock);
            ++shared.devices_open;
        }
        opened.id = id;
        std::lock_guard<std::mutex> guard(lock);
        silence = obtained.silence;
    }
    return id;
}

Clock::duration SdlStream::pace(Clock::time_point now) {
    Clock::duration idle = loss_check_interval;
    if (!queue) return idle;
    WaveQueue& played_queue = *queue;
    std::lock_guard<std::mutex> queue_guard(played_queue.lock);
    // Handed to a device that stopped: gone with it.
    while (!played_queue.taken.empty()) played_queue.complete_front();
    while (!played_queue.headers.empty()) {
        WAVEHDR* header = played_queue.headers.front();
        if (paced_departure != played_queue.departures) {
            paced_departure = played_queue.departures;
            DWORD bytes = header->dwBufferLength - played_queue.offset;
            auto play_time = std::chrono::microseconds(static_cast<std::int64_t>(bytes) * 1000000 /
                                                       bytes_per_second);
            pace_due =
                std::max(now, last_due) + std::chrono::duration_cast<Clock::duration>(play_time);
        }
        if (now < pace_due) return pace_due - now;
        DWORD bytes = header->dwBufferLength - played_queue.offset;
        if (!played && owed.size() - owed_read + bytes <= owed_seconds * bytes_per_second) {
            const Uint8* data =
                reinterpret_cast<const Uint8*>(header->lpData) + played_queue.offset;
            owed.insert(owed.end(), data, data + bytes);
        }
        last_due = pace_due;
        played_queue.complete_front();
    }
    return idle;
}

void SdlStream::stand_in() {
    std::unique_lock<std::mutex> held(lock);
    while (!closing && !answered) changed.wait_for(held, pace(Clock::now()));
}

void SdlStream::close_stalled() {
    std::vector<SDL_AudioDeviceID> closed = std::move(stalled);
    stalled.clear();
    thread_starts();
    try {
        // The closer keeps the stream, whose records the callbacks use until
        // each device is closed.
        std::thread([kept = shared_from_this(), closed] {
            using_sdl_on_this_thread();
            for (SDL_AudioDeviceID id : closed) close_device(id);
            thread_ends();
        }).detach();
    } catch (const std::system_error&) {
        // Closed with the stream, then.
        thread_ends();
        stalled = closed;
    }
}

void SdlStream::run() {
    using_sdl_on_this_thread();
    MMRESULT opened = MMSYSERR_NOERROR;
    SDL_AudioDeviceID id = 0;
    if (!layer_init_subsystem(SDL_INIT_AUDIO)) {
        opened = MMSYSERR_NODRIVER;
    } else {
        opens.push_back(Opened{this});
        id = open_device(opens.back());
        if (id == 0)
            opened = SDL_GetNumAudioDevices(0) == 0 ? MMSYSERR_BADDEVICEID : MMSYSERR_ALLOCATED;
    }

    std::unique_lock<std::mutex> held(lock);
    answered = true;
    result = opened;
    current = id;
    played = id != 0;
    if (handed_out) {
        Streams& shared = streams();
        std::lock_guard<std::mutex> guard(shared.lock);
        --shared.unanswered_opens;
    }
    changed.notify_all();
    // A failed open that waveOutOpen waited for is no handle's.
    bool has_handle = opened == MMSYSERR_NOERROR || handed_out;
    bool started = false;
    auto next_reopen = Clock::now();
    while (has_handle && !closing) {
        if (current != 0 && start_asked && !started) {
            started = true;
            last_block = Clock::now();
            held.unlock();
            SDL_PauseAudioDevice(current, 0);
            held.lock();
            continue;
        }
        Clock::duration wait = loss_check_interval;
        if (current == 0) wait = std::min(wait, pace(Clock::now()));
        changed.wait_for(held, wait);
        if (closing) break;
        auto now = Clock::now();
        if (current != 0 && SDL_GetAudioDeviceStatus(current) != SDL_AUDIO_STOPPED) {
            if (!started || now - last_block < stall_time) {
                if (!stalled.empty() && blocks - first_block >= healthy_blocks) close_stalled();
                continue;
            }
            // It stopped asking: the queue is paced here until a device plays.
            stalled.push_back(current);
            current = 0;
        }
        // Devices that stop as soon as they are opened (a FIFO whose reader
        // stopped takes each one's first blocks and no more): no more of them.
        if (stalled.size() >= most_stalled) continue;
        if (now < next_reopen) continue;
        next_reopen = now + reopen_interval;
        held.unlock();
        opens.push_back(Opened{this});
        SDL_AudioDeviceID fresh = open_device(opens.back());
        held.lock();
        if (fresh == 0) {
            opens.pop_back();
            continue;
        }
        SDL_AudioDeviceID lost = current;
        current = fresh;
        played = true;
        last_block = Clock::now();
        first_block = blocks;
        held.unlock();
        if (started) SDL_PauseAudioDevice(fresh, 0);
        if (lost != 0) close_device(lost);
        held.lock();
    }

    if (current != 0 && started) {
        // What the last blocks took is still on its way out: let the device
        // play it before closing (silence follows it).
        std::uint64_t played_block = last_data_block + blocks_until_played + 1;
        auto block_time =
            std::chrono::milliseconds(1000 * callback_frames / format.nSamplesPerSec + 1);
        auto deadline = Clock::now() + block_time * (blocks_until_played + 2);
        while (blocks < played_block && Clock::now() < deadline)
            changed.wait_for(held, std::chrono::milliseconds(1));
    }
    SDL_AudioDeviceID last = current;
    std::vector<SDL_AudioDeviceID> stopped_asking = std::move(stalled);
    current = 0;
    stalled.clear();
    held.unlock();
    if (last != 0) close_device(last);
    // One that stopped asking may never let go.
    for (SDL_AudioDeviceID stopped : stopped_asking) close_device(stopped);
    held.lock();
    finished = true;
    changed.notify_all();
    held.unlock();
    thread_ends();
}

// The handle's end of an SdlStream, which owns the stream's thread and its
// stand-in.
class SdlStreamSink : public WaveSink {
public:
    explicit SdlStreamSink(std::shared_ptr<SdlStream> opened) : stream(std::move(opened)) {}

    ~SdlStreamSink() override {
        // An open that failed has let its thread go already.
        if (!thread.joinable()) return;
        std::unique_lock<std::mutex> held(stream->lock);
        stream->queue = nullptr;
        stream->closing = true;
        stream->changed.notify_all();
        bool finished =
            stream->changed.wait_for(held, close_answer_time, [&] { return stream->finished; });
        held.unlock();
        if (stand_in.joinable()) stand_in.join();
        if (finished)
            thread.join();
        else
            thread.detach();
    }

    // Playback starts with the first write.
    void written(WAVEHDR&) override {
        std::lock_guard<std::mutex> guard(stream->lock);
        stream->start_asked = true;
        stream->changed.notify_all();
    }

    std::shared_ptr<SdlStream> stream;
    std::thread thread;
    std::thread stand_in;
};

class SdlBackend : public WaveBackend {
public:
    MMRESULT open(const WAVEFORMATEX& format, WaveQueue& queue,
                  std::unique_ptr<WaveSink>& sink) override {
        Streams& shared = streams();
        {
            std::lock_guard<std::mutex> guard(shared.lock);
            if (shared.unanswered_opens > 0) return MMSYSERR_ALLOCATED;
        }
        auto stream = std::make_shared<SdlStream>();
        stream->format = format;
        stream->bytes_per_second = format.nBlockAlign * format.nSamplesPerSec;
        stream->queue = &queue;
        auto opened = std::make_unique<SdlStreamSink>(stream);
        // The thread keeps the stream for as long as it runs. A thread that
        // cannot start (the process is at its task limit) costs this sound.
        thread_starts();
        try {
            opened->thread = std::thread([stream] { stream->run(); });
        } catch (const std::system_error&) {
            thread_ends();
            return MMSYSERR_NOMEM;
        }
        std::unique_lock<std::mutex> held(stream->lock);
        if (!stream->changed.wait_for(held, open_answer_time, [&] { return stream->answered; })) {
            stream->handed_out = true;
            {
                std::lock_guard<std::mutex> guard(shared.lock);
                ++shared.unanswered_opens;
            }
            held.unlock();
            try {
                opened->stand_in = std::thread([played = stream.get()] { played->stand_in(); });
            } catch (const std::system_error&) {
                // Nothing would play the queue: the open is given up, and
                // the device closed when it answers.
                held.lock();
                stream->queue = nullptr;
                stream->closing = true;
                stream->changed.notify_all();
                held.unlock();
                opened->thread.detach();
                return MMSYSERR_NOMEM;
            }
            sink = std::move(opened);
            return MMSYSERR_NOERROR;
        }
        MMRESULT result = stream->result;
        held.unlock();
        if (result != MMSYSERR_NOERROR) {
            opened->thread.join();
            return result;
        }
        sink = std::move(opened);
        return MMSYSERR_NOERROR;
    }
};

}  // namespace

WaveBackend& wave_sound_card() {
    static SdlBackend* backend = new SdlBackend;
    return *backend;
}
