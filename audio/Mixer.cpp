#include "audio/Mixer.h"

#include "audio/PcmConversion.h"
#include "audio/WaveDevice.h"
#include "core/Thread.h"

#include <process.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <new>

std::atomic<int32_t> mixer_threads{0};

namespace {

// Told once per process each: the engine goes on without what it could not
// have.
std::atomic<bool> mixer_start_failure_told{false};
std::atomic<bool> queue_failure_told{false};
std::atomic<bool> mix_buffer_failure_told{false};

void tell_block_dropped() {
    if (!queue_failure_told.exchange(true))
        std::cout << "[!] AudioOutput::queue: Out of memory; a block of sound was dropped.\n";
}

// Makes sure out is mixed, widens the block and queues it on out, and ends
// the caller's use of out. A block that cannot be mixed (no mixer thread, no
// memory) is dropped.
void deliver(AudioOutput* out, PcmBlock* block) {
    // The mixer thread first: a block queued where no thread mixes would
    // never leave.
    if (AudioOutput::start_mixer(out)) {
        int32_t count = static_cast<int32_t>(block->bytes / static_cast<uint32_t>(block->bits / 8));
        std::unique_ptr<int32_t[]> widened(new (std::nothrow) int32_t[static_cast<size_t>(count)]);
        if (widened) {
            pcm_to_int32(widened.get(), block->data, count, block->bits);
            AudioOutput::queue(out, block, widened.get(), count);
        } else {
            tell_block_dropped();
        }
    }
    AudioOutput::release(out);
}

}  // namespace

void PcmBlock::detach() {
    MutexLock registry(output_registry->lock);
    if (voice) voice->source = nullptr;
    voice = nullptr;
}

void PcmBlock::hand_over() {
    MutexLock registry(output_registry->lock);
    if (!voice) return;
    {
        MutexLock held(voice->lock);
        voice->buffering = 0;
        voice->ended = 1;
    }
    previous = voice->gone;
    voice->source = nullptr;
    voice = nullptr;
}

void PcmChunk::release() {
    delete[] samples;
    samples = nullptr;
}

Voice::~Voice() {
    buffering = 0;
    ended = 1;
    remove = 1;
    *gone = 1;
    {
        MutexLock registry(output->registry->lock);
        if (source) source->voice = nullptr;
        source = nullptr;
    }
    for (auto* node = chunks.head; node; node = node->next) {
        node->value->release();
        delete node->value;
    }
}

bool Voice::is_full(const PcmBlock* block, const AudioChannel* channel) {
    // A stream that has no Voice yet would make one on this output.
    AudioFormat target =
        channel ? channel->format() : AudioFormat{block->bits, block->channels, block->rate};
    MutexLock registry(output_registry->lock);
    if (Voice* voice = block->voice)
        return voice->queued > voice->high_water || voice->output->at_limit();
    for (auto* node = output_registry->outputs.head; node; node = node->next) {
        WaveDevice* device = node->value->device;
        if (device->bits == target.bits && device->channels == target.channels &&
            device->rate == target.rate)
            return node->value->at_limit();
    }
    return false;
}

void Voice::finish(PcmBlock* block) {
    MutexLock registry(output_registry->lock);
    if (Voice* voice = block->voice) {
        MutexLock held(voice->lock);
        voice->buffering = 0;
        voice->ended = 1;
    }
}

void Voice::drop(const PcmBlock* block) {
    MutexLock registry(output_registry->lock);
    *block->dropped = 1;
    if (block->voice) block->voice->remove = 1;
}

AudioOutput::~AudioOutput() {
    stopped = 1;
    // Under the registry lock, as in retire_pass: a decoder may still hold a
    // link to one of these Voices, and through it reach the device; so the
    // Voices go first.
    {
        MutexLock listed(registry->lock);
        for (auto* node = voices.head; node; node = node->next) delete node->value;
    }
    if (device) {
        device->close();
        delete device;
    }
}

AudioOutput* AudioOutput::get(int32_t bits, int32_t channels, int32_t rate) {
    MutexLock registry(output_registry->lock);
    AudioOutput* out = nullptr;
    for (auto* node = output_registry->outputs.head; node && !out; node = node->next) {
        WaveDevice* device = node->value->device;
        if (device->bits == bits && device->channels == channels && device->rate == rate)
            out = node->value;
    }
    if (!out) {
        try {
            std::unique_ptr<AudioOutput> made(new AudioOutput);
            // Opened by its mixer thread, without this lock.
            made->device = WaveDevice::make(bits, channels, rate);
            output_registry->outputs.append(made.get());
            out = made.release();
        } catch (const std::bad_alloc&) {
            tell_block_dropped();
            return nullptr;
        }
    }
    ++out->users;
    return out;
}

void AudioOutput::release(AudioOutput* out) {
    // Held here: the output may go, and its hold on the registry with it.
    std::shared_ptr<OutputRegistry> registry = out->registry;
    MutexLock listed(registry->lock);
    if (--out->users > 0 || out->mixer_started) return;
    // No mixer thread could be started for it, so none will retire it; it
    // holds no Voice, since nothing is queued where no thread mixes.
    for (auto* node = registry->outputs.head; node; node = node->next) {
        if (node->value == out) {
            registry->outputs.erase(node);
            break;
        }
    }
    delete out;
}

void AudioOutput::queue(AudioOutput* out, PcmBlock* block, const int32_t* samples, int32_t count) {
    int32_t n = out->device->samples_per_buffer;
    MutexLock registry(out->registry->lock);
    if (out->stopped) return;
    // Everything that memory may be short for is made before anything is
    // linked, and a link that fails is undone, so a block that cannot be
    // queued leaves no trace.
    try {
        std::unique_ptr<int32_t[]> copy(new int32_t[static_cast<size_t>(count)]);
        if (count > 0)
            std::memcpy(copy.get(), samples, sizeof(int32_t) * static_cast<size_t>(count));
        std::unique_ptr<PcmChunk> chunk(new PcmChunk);
        chunk->count = count;
        Voice* voice = block->voice;
        if (!voice) {
            // Nobody else sees the new Voice before it is linked.
            std::unique_ptr<Voice> made(new Voice);
            made->source = block;
            made->output = out;
            made->stream_dropped = block->dropped;
            made->high_water = n * voice_high_water_buffers;
            made->chunks.append(chunk.get());
            chunk.release()->samples = copy.release();
            made->queued = count;
            made->after = std::move(block->previous);
            out->queued += count;
            try {
                MutexLock linking(out->lock);
                out->voices.append(made.get());
            } catch (const std::bad_alloc&) {
                out->queued -= count;
                block->previous = std::move(made->after);
                throw;
            }
            block->voice = made.release();
        } else {
            MutexLock held(voice->lock);
            voice->chunks.append(chunk.get());
            chunk.release()->samples = copy.release();
            voice->queued += count;
            // The block's Voice may be on another output than out (a channel
            // whose format was changed while it played): count it where it is.
            voice->output->queued += count;
            if (voice->queued >= n * voice_ready_buffers)
                voice->buffering = 0;
            else if (!voice->ended)
                voice->buffering = 1;
        }
    } catch (const std::bad_alloc&) {
        tell_block_dropped();
    }
}

bool AudioOutput::start_mixer(AudioOutput* out) {
    MutexLock registry(out->registry->lock);
    if (out->mixer_started) return true;
    HANDLE thread = launch_thread(mix_thread, out);
    if (!thread) {
        if (!mixer_start_failure_told.exchange(true))
            std::cout << "[!] AudioOutput::start_mixer: Could not start a mixer thread; the "
                         "sound is not played.\n";
        return false;
    }
    out->mixer_started = true;
    ++mixer_threads;
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    // Nobody waits for a mixer thread: it ends by destroying its output.
    CloseHandle(thread);
    return true;
}

bool AudioOutput::at_limit() const {
    return queued >= device->samples_per_buffer * output_limit_buffers;
}

bool AudioOutput::has_voices() {
    MutexLock held(lock);
    return voices.count > 0;
}

List<Voice*>::Node* AudioOutput::first_voice() {
    MutexLock held(lock);
    return voices.head;
}

List<Voice*>::Node* AudioOutput::next_voice(List<Voice*>::Node* node) {
    MutexLock held(lock);
    return node->next;
}

int32_t AudioOutput::mix_pass(int32_t* buffer, bool& slept) {
    int32_t n = device->samples_per_buffer;
    int32_t bits = device->bits;
    int32_t mixed = 0;
    for (auto* node = first_voice(); node && !stopped; node = next_voice(node)) {
        Voice* voice = node->value;
        if (voice->after) {
            // The stream's previous format plays out first.
            if (!*voice->after) continue;
            voice->after.reset();
        }
        int32_t pos = 0;
        bool waiting = false;
        {
            MutexLock held(voice->lock);
            // A Voice without chunks is passed over at once. At the limit no
            // Voice gets more samples, so one that is buffering plays what it
            // has.
            waiting = voice->chunks.count > 0 && voice->buffering && !at_limit();
            while (!waiting && pos < n && voice->chunks.head) {
                auto* oldest = voice->chunks.head;
                PcmChunk* chunk = oldest->value;
                int32_t k = std::min(n - pos, chunk->count - chunk->read);
                mix_clipped(buffer + pos, chunk->samples + chunk->read, k, bits);
                chunk->read += k;
                pos += k;
                if (chunk->read >= chunk->count) {
                    voice->queued -= chunk->count;
                    queued -= chunk->count;
                    chunk->release();
                    delete chunk;
                    voice->chunks.erase(oldest);
                }
            }
        }
        if (waiting) {
            Sleep(1);
            slept = true;
        }
        mixed = std::max(mixed, pos);
    }
    return mixed;
}

void AudioOutput::retire_pass() {
    int retired = 0;
    for (auto* node = first_voice(); node && retired < retired_per_pass;) {
        Voice* voice = node->value;
        auto* next = next_voice(node);
        bool done = false;
        {
            MutexLock held(voice->lock);
            done = voice->remove || *voice->stream_dropped ||
                   (voice->ended && voice->chunks.count == 0);
        }
        if (done) {
            MutexLock listed(registry->lock);
            {
                MutexLock unlinking(lock);
                voices.erase(node);
            }
            queued -= voice->queued;
            delete voice;
            ++retired;
        }
        node = next;
    }
}

bool AudioOutput::retire() {
    MutexLock listed(registry->lock);
    MutexLock held(lock);
    bool idle = users == 0 && (stopped || voices.count == 0);
    if (idle) {
        stopped = 1;
        for (auto* node = registry->outputs.head; node; node = node->next) {
            if (node->value == this) {
                registry->outputs.erase(node);
                break;
            }
        }
    }
    return idle;
}

void AudioOutput::write(const int32_t* samples, int32_t count) {
    if (!stopped) device->write(samples, count);
}

void AudioOutput::mix_thread(void* argument) {
    AudioOutput* out = static_cast<AudioOutput*>(argument);
    size_t samples = static_cast<size_t>(out->device->samples_per_buffer);
    std::unique_ptr<int32_t[]> buffer(new (std::nothrow) int32_t[samples]);
    if (buffer) {
        out->device->open_stream();
    } else {
        // Nothing can be mixed: the output's Voices go, and the output with
        // them, as when it is stopped.
        out->stopped = 1;
        if (!mix_buffer_failure_told.exchange(true))
            std::cout << "[!] AudioOutput::mix_thread: Out of memory; a sound is not played.\n";
    }
    for (;;) {
        if (!out->stopped && out->has_voices()) {
            std::fill(buffer.get(), buffer.get() + samples, 0);
            bool slept = false;
            int32_t mixed = out->mix_pass(buffer.get(), slept);
            if (mixed > 0) out->write(buffer.get(), mixed);
            if (!out->stopped) out->retire_pass();
            // Never spin at this priority.
            if (mixed == 0 && !slept) Sleep(1);
        } else if (out->retire()) {
            break;
        } else {
            // A submitter is about to link a Voice (or, when stopped, to let go).
            Sleep(1);
        }
    }
    delete out;
    --mixer_threads;
}

void AudioOutput::stop_all() {
    {
        MutexLock registry(output_registry->lock);
        for (auto* node = output_registry->outputs.head; node; node = node->next)
            node->value->stopped = 1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (mixer_threads > 0 && std::chrono::steady_clock::now() < deadline) Sleep(1);
}

void AudioChannel::set(int32_t new_bits, int32_t new_channels, int32_t new_rate) {
    MutexLock held(lock);
    target = AudioFormat{new_bits, new_channels, new_rate};
    stopped = false;
}

void AudioChannel::stop() {
    MutexLock held(lock);
    stopped = true;
}

AudioFormat AudioChannel::format() const {
    MutexLock held(lock);
    return target;
}

void AudioChannel::submit(PcmBlock* block) {
    AudioFormat to;
    {
        MutexLock held(lock);
        if (stopped) return;
        to = target;
    }
    // A format with no whole samples or no channels could never be mixed
    // out, and its output would never retire.
    if (!mixable_width(to.bits) || to.channels <= 0 || to.rate <= 0) return;
    if (AudioOutput* out = AudioOutput::get(to.bits, to.channels, to.rate)) deliver(out, block);
}

void submit_pcm(PcmBlock* block) {
    AudioOutput* out = AudioOutput::get(block->bits, block->channels, block->rate);
    if (!out) return;
    if (out->stopped) {
        AudioOutput::release(out);
        return;
    }
    deliver(out, block);
}
