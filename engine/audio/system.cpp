// The audio system: one mixer per engine, played by an SDL2 device or by the null device, which consumes
// sound at the pace of the frames so headless runs stay deterministic.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/audio/audio.h"

namespace engine {

struct AudioSystem::Device {
    SDL_AudioDeviceID id = 0;
    ~Device() {
        if (id) SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

namespace {
void Callback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<AudioMixer*>(user);
    mixer->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}
}  // namespace

AudioSystem::AudioSystem(Engine& engine, AudioSettings settings) : engine_(engine) {
    mixer_ = std::make_unique<AudioMixer>(settings.sampleRate);
    if (settings.device == AudioSettings::Device::Auto) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Info(std::string("Audio: no audio device (") + SDL_GetError() + "), using the null device");
        } else {
            const char* driver = SDL_GetCurrentAudioDriver();
            // SDL's dummy driver eats sound on a timer of its own; our null device keeps frame pace instead.
            if (driver && std::strcmp(driver, "dummy") == 0) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            } else {
                SDL_AudioSpec want{};
                SDL_AudioSpec have{};
                want.freq = settings.sampleRate;
                want.format = AUDIO_F32SYS;
                want.channels = 2;
                want.samples = static_cast<Uint16>(settings.bufferFrames);
                want.callback = Callback;
                want.userdata = mixer_.get();
                auto dev = std::make_unique<Device>();
                // No changes allowed: SDL converts our float stereo to whatever the hardware takes.
                dev->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
                if (dev->id == 0) {
                    Log::Info(std::string("Audio: could not open a device (") + SDL_GetError() +
                              "), using the null device");
                } else {
                    deviceName_ = driver ? driver : "sdl";
                    device_ = std::move(dev);
                    SDL_PauseAudioDevice(device_->id, 0);
                }
            }
        }
    }
    engine_.AddSystem(this);
}

AudioSystem::~AudioSystem() {
    engine_.RemoveSystem(this);
    device_.reset();  // stops the callback before the mixer goes
}

AudioSystem* AudioSystem::Find() {
    Engine* e = Engine::TryGet();
    return e ? e->FindSystem<AudioSystem>() : nullptr;
}

void AudioSystem::EndFrame() {
    if (!device_) {
        nullCarry_ += static_cast<double>(engine_.unscaledDeltaTime()) * mixer_->outputRate();
        auto frames = static_cast<long long>(std::floor(nullCarry_ + 1e-6));
        nullCarry_ -= static_cast<double>(frames);
        // Nobody hears it: the voices only move on (clips end, loops wrap) as a device would have them.
        const long long chunk = std::numeric_limits<int>::max();
        while (frames > 0) {
            int n = static_cast<int>(std::min(frames, chunk));
            mixer_->Advance(n);
            frames -= n;
        }
    }
    mixer_->Collect();
}

}  // namespace engine
