// The sound card backend of the waveOut calls (wave_backend.h): each open
// device is an SDL audio device, whose own audio thread pulls the queued
// headers through a callback.
//
// Lock order: the layer's lock, then a stream's lock (SdlStream), then one
// queue's lock. SDL holds its own device lock around the callback, which
// takes the stream's and the queue's; so no SDL call that takes SDL's device
// lock is made while either is held.
#include <windows.h>

#include "layer.h"
#include "wave_backend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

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
// seconds on a busy machine under the thread sanitizer). A device that does
// not (a sound server that accepted the connection and never replies, a
// file nobody reads) is given up: the open fails, and so does every later
// one, at once, until that device has answered after all.
constexpr auto open_answer_time = std::chrono::milliseconds(2500);
// How long waveOutClose waits for the device to let go; one that does not is
// left to close by itself.
constexpr auto close_answer_time = std::chrono::milliseconds(500);
// How often the device's thread looks whether SDL has lost the device (a
// sound server that went away), and how often it then tries to open it anew.
constexpr auto loss_check_interval = std::chrono::milliseconds(50);
constexpr auto reopen_interval = std::chrono::milliseconds(200);

// Opens given up on that have not been answered yet.
std::atomic<int> unanswered_opens{0};

// One waveOut handle's stream to the sound card, shared by the handle, the
// thread that makes every SDL call for it, and SDL's audio threads.
//
// Every SDL call that can wait for the device (starting the audio
// subsystem, opening, closing) is made on the device's own thread, so that
// waveOutOpen, waveOutWrite and waveOutClose wait for a device that does
// not answer only as long as they choose. The SDL device is opened again
// when SDL reports it lost, while the handle stays the same; until then the
// lost device goes on taking the queue at its pace into nothing, so what
// plays after its return is what the application writes then.
//
// Lock order: the stream's lock, then the queue's lock.
struct SdlStream {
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
    // Opens an SDL device for the format, paused; 0 when that failed.
    SDL_AudioDeviceID open_device(Opened& opened);

    WAVEFORMATEX format{};
    // Guards everything below.
    std::mutex lock;
    // Announces the answer of the first open, the first write, the close
    // and the end of the device's thread.
    std::condition_variable changed;
    // The handle's queue; null once the handle is closed.
    WaveQueue* queue = nullptr;
    // The device that plays the queue.
    SDL_AudioDeviceID current = 0;
    Uint8 silence = 0;
    // Blocks the playing device has asked for, over every device opened.
    std::uint64_t blocks = 0;
    // The block that took the last byte written so far.
    std::uint64_t last_data_block = 0;
    bool answered = false;
    MMRESULT result = MMSYSERR_NOERROR;
    // waveOutOpen gave up waiting for the answer.
    bool given_up = false;
    bool start_asked = false;
    bool closing = false;
    bool finished = false;
};

void SDLCALL SdlStream::play_queued(void* userdata, Uint8* buffer, int length) {
    Opened& opened = *static_cast<Opened*>(userdata);
    SdlStream& stream = *opened.stream;
    DWORD wanted = static_cast<DWORD>(length);
    DWORD filled = 0;
    std::lock_guard<std::mutex> guard(stream.lock);
    if (opened.id == stream.current) ++stream.blocks;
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
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id != 0) {
        opened.id = id;
        std::lock_guard<std::mutex> guard(lock);
        silence = obtained.silence;
    }
    return id;
}

void SdlStream::run() {
    using_sdl_on_this_thread();
    // Each open's record lives until its device is closed; a deque keeps
    // them in place.
    std::deque<Opened> opens;
    opens.push_back(Opened{this});
    MMRESULT opened = MMSYSERR_NOERROR;
    SDL_AudioDeviceID id = 0;
    if (!layer_init_subsystem(SDL_INIT_AUDIO)) {
        opened = MMSYSERR_NODRIVER;
    } else {
        id = open_device(opens.back());
        if (id == 0)
            opened = SDL_GetNumAudioDevices(0) == 0 ? MMSYSERR_BADDEVICEID : MMSYSERR_ALLOCATED;
    }

    std::unique_lock<std::mutex> held(lock);
    answered = true;
    result = opened;
    if (given_up) {
        --unanswered_opens;
        opened = MMSYSERR_ALLOCATED;
    } else {
        current = id;
    }
    changed.notify_all();
    bool started = false;
    auto next_reopen = std::chrono::steady_clock::now();
    while (opened == MMSYSERR_NOERROR && !closing) {
        if (start_asked && !started) {
            started = true;
            held.unlock();
            SDL_PauseAudioDevice(current, 0);
            held.lock();
            continue;
        }
        changed.wait_for(held, loss_check_interval);
        if (closing || SDL_GetAudioDeviceStatus(current) != SDL_AUDIO_STOPPED) continue;
        // SDL lost the device (its sound server went away, say): open it
        // anew, each time SDL has had a moment to find the server back.
        auto now = std::chrono::steady_clock::now();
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
        held.unlock();
        if (started) SDL_PauseAudioDevice(fresh, 0);
        SDL_CloseAudioDevice(lost);
        held.lock();
    }

    if (opened == MMSYSERR_NOERROR && started) {
        // What the last blocks took is still on its way out: let the device
        // play it before closing (silence follows it).
        std::uint64_t played = last_data_block + blocks_until_played + 1;
        auto block_time =
            std::chrono::milliseconds(1000 * callback_frames / format.nSamplesPerSec + 1);
        auto deadline = std::chrono::steady_clock::now() + block_time * (blocks_until_played + 2);
        while (blocks < played && std::chrono::steady_clock::now() < deadline)
            changed.wait_for(held, std::chrono::milliseconds(1));
    }
    // An open given up on was never the handle's.
    SDL_AudioDeviceID last = given_up ? id : current;
    current = 0;
    held.unlock();
    // Waits for SDL's audio thread to leave the callback.
    if (last != 0) SDL_CloseAudioDevice(last);
    held.lock();
    finished = true;
    changed.notify_all();
}

// The handle's end of an SdlStream, which owns the stream's thread.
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
        if (finished)
            thread.join();
        else
            thread.detach();
    }

    // Playback starts with the first write.
    void written(WAVEHDR&) override {
        std::lock_guard<std::mutex> guard(stream->lock);
        if (stream->start_asked) return;
        stream->start_asked = true;
        stream->changed.notify_all();
    }

    std::shared_ptr<SdlStream> stream;
    std::thread thread;
};

class SdlBackend : public WaveBackend {
public:
    MMRESULT open(const WAVEFORMATEX& format, WaveQueue& queue,
                  std::unique_ptr<WaveSink>& sink) override {
        if (unanswered_opens > 0) return MMSYSERR_ALLOCATED;
        auto stream = std::make_shared<SdlStream>();
        stream->format = format;
        stream->queue = &queue;
        auto opened = std::make_unique<SdlStreamSink>(stream);
        // The thread keeps the stream for as long as it runs.
        opened->thread = std::thread([stream] { stream->run(); });
        std::unique_lock<std::mutex> held(stream->lock);
        if (!stream->changed.wait_for(held, open_answer_time, [&] { return stream->answered; })) {
            stream->given_up = true;
            stream->queue = nullptr;
            ++unanswered_opens;
            held.unlock();
            opened->thread.detach();
            return MMSYSERR_ALLOCATED;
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
