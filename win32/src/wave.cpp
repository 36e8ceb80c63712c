// waveOut's calls: they keep the handles, the header flags and each device's
// queue of written headers (wave_backend.h); the backend consumes the queue.
// By default that is the sound card through SDL (wave_sdl.cpp).
//
// A handle's device is shared by the handle table and every call using it,
// so that a close on one thread never frees what a write, a reset or a
// prepare on another is still using; the last of them destroys it, sink
// first.
//
// Lock order: the layer's lock, then one queue's lock.
#include <windows.h>

#include "wave_backend.h"

#include <climits>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct Device {
    WaveQueue queue;
    // Declared after the queue, so destroyed (stopped) before it.
    std::unique_ptr<WaveSink> sink;
};

struct Layer {
    // Guards everything below.
    std::mutex lock;
    std::map<std::uintptr_t, std::shared_ptr<Device>> devices;
    // Handle values count up and are never reused.
    std::uintptr_t next_handle = 0x100;
    // Null: the sound card.
    WaveBackend* backend = nullptr;
};

// Never destroyed: threads still running at process exit may close devices.
Layer& layer() {
    static Layer* state = new Layer;
    return *state;
}

std::shared_ptr<Device> find_device(HWAVEOUT handle) {
    Layer& state = layer();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.devices.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == state.devices.end() ? nullptr : found->second;
}

void mark_done(WAVEHDR* header) {
    DWORD flags = header->dwFlags.load();
    while (!header->dwFlags.compare_exchange_weak(flags, (flags & ~WHDR_INQUEUE) | WHDR_DONE)) {}
}

// The PCM layouts the sound card plays as they are: 8-bit unsigned, 16- and
// 32-bit signed.
bool bits_supported(WORD bits) { return bits == 8 || bits == 16 || bits == 32; }

bool format_supported(const WAVEFORMATEX& format) {
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        if (format.cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) return false;
        const WAVEFORMATEXTENSIBLE& extensible =
            reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
        if (!(extensible.SubFormat == KSDATAFORMAT_SUBTYPE_PCM)) return false;
        if (extensible.Samples.wValidBitsPerSample != format.wBitsPerSample) return false;
    } else if (format.wFormatTag != WAVE_FORMAT_PCM) {
        return false;
    }
    // SDL takes 1 to 8 channels and an int rate.
    return bits_supported(format.wBitsPerSample) && format.nChannels >= 1 &&
           format.nChannels <= 8 && format.nSamplesPerSec >= 1 &&
           format.nSamplesPerSec <= INT_MAX &&
           format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
}

bool header_arguments_valid(LPWAVEHDR header, UINT header_size) {
    return header && header_size == sizeof(WAVEHDR);
}

}  // namespace

void WaveQueue::complete_front() {
    WAVEHDR* header = headers.front();
    headers.pop_front();
    if (taken.empty())
        offset = 0;
    else
        taken.pop_front();
    ++departures;
    mark_done(header);
    changed.notify_all();
}

void wave_install_backend(WaveBackend* backend) {
    Layer& state = layer();
    std::lock_guard<std::mutex> guard(state.lock);
    state.backend = backend;
}

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
    (void)callback;
    (void)instance;
    if (!handle || !format) return MMSYSERR_INVALPARAM;
    if (device_id != WAVE_MAPPER && device_id != 0) return MMSYSERR_BADDEVICEID;
    if (flags != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
    if (!format_supported(*format)) return WAVERR_BADFORMAT;

    Layer& state = layer();
    WaveBackend* backend = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        backend = state.backend;
    }
    if (!backend) backend = &wave_sound_card();
    auto device = std::make_shared<Device>();
    MMRESULT result = backend->open(*format, device->queue, device->sink);
    if (result != MMSYSERR_NOERROR) return result;

    std::lock_guard<std::mutex> guard(state.lock);
    std::uintptr_t value = state.next_handle++;
    state.devices[value] = std::move(device);
    *handle = reinterpret_cast<HWAVEOUT>(value);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
    if (!find_device(handle)) return MMSYSERR_INVALHANDLE;
    if (!header_arguments_valid(header, header_size)) return MMSYSERR_INVALPARAM;
    header->dwFlags.fetch_or(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
    if (!find_device(handle)) return MMSYSERR_INVALHANDLE;
    if (!header_arguments_valid(header, header_size)) return MMSYSERR_INVALPARAM;
    if (header->dwFlags.load() & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags.fetch_and(~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
    std::shared_ptr<Device> device = find_device(handle);
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!header_arguments_valid(header, header_size)) return MMSYSERR_INVALPARAM;
    DWORD flags = header->dwFlags.load();
    if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    {
        std::lock_guard<std::mutex> guard(device->queue.lock);
        // Closed on another thread since it was found.
        if (device->queue.closing) return MMSYSERR_INVALHANDLE;
        header->dwFlags.store((flags & ~WHDR_DONE) | WHDR_INQUEUE);
        device->queue.headers.push_back(header);
    }
    device->queue.changed.notify_all();
    device->sink->written(*header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
    std::shared_ptr<Device> device = find_device(handle);
    if (!device) return MMSYSERR_INVALHANDLE;
    WaveQueue& queue = device->queue;
    std::lock_guard<std::mutex> guard(queue.lock);
    while (!queue.headers.empty()) queue.complete_front();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
    Layer& state = layer();
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        auto found = state.devices.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == state.devices.end()) return MMSYSERR_INVALHANDLE;
        device = found->second;
        std::lock_guard<std::mutex> queue_guard(device->queue.lock);
        if (!device->queue.headers.empty()) return WAVERR_STILLPLAYING;
        device->queue.closing = true;
        state.devices.erase(found);
    }
    device->queue.changed.notify_all();
    // The sink stops here unless a call on another thread still holds the
    // device; then as that call returns.
    device.reset();
    return MMSYSERR_NOERROR;
}
