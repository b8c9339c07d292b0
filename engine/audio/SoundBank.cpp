#include "engine/audio/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/data/AssetRegistry.h"

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Noise of its own, apart from the game's generator: making the sounds never moves a seeded run.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    float next() {   // [-1, 1]
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state_;
};

// A one-pole low pass: `cut` is the cutoff [Hz].
class LowPass {
public:
    LowPass(double cut, int rate) : a_(static_cast<float>(1.0 - std::exp(-kTwoPi * cut / rate))) {}
    float operator()(float x) { y_ += a_ * (x - y_); return y_; }
    void setCut(double cut, int rate) { a_ = static_cast<float>(1.0 - std::exp(-kTwoPi * cut / rate)); }

private:
    float a_;
    float y_ = 0.0f;
};

// An oscillator whose frequency may change each sample without jumps in its phase.
class Osc {
public:
    float sine(double hz, int rate) { advance(hz, rate); return static_cast<float>(std::sin(kTwoPi * phase_)); }
    float saw(double hz, int rate) { advance(hz, rate); return static_cast<float>(2.0 * phase_ - 1.0); }

private:
    void advance(double hz, int rate) { phase_ = std::fmod(phase_ + hz / rate, 1.0); }
    double phase_ = 0.0;
};

float decay(double t, double tau) { return static_cast<float>(std::exp(-t / tau)); }
float attack(double t, double rise) { return t >= rise ? 1.0f : static_cast<float>(t / rise); }
double glide(double from, double to, double t, double length) { return from + (to - from) * std::min(1.0, t / length); }

using Recipe = void (*)(std::vector<float>& out, int rate);

void pistolShot(std::vector<float>& out, int rate) {
    Noise noise(11);
    LowPass tone(3500.0, rate);
    Osc thump;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float crack = tone(noise.next()) * decay(t, 0.035);
        const float body = thump.sine(glide(160.0, 55.0, t, 0.12), rate) * decay(t, 0.07);
        out[i] = crack * 1.4f + body * 0.9f;
    }
}

void emptyClick(std::vector<float>& out, int rate) {
    Noise noise(23);
    Osc ping;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double t2 = t - 0.035;
        float v = noise.next() * decay(t, 0.002) + ping.sine(2400.0, rate) * decay(t, 0.006) * 0.5f;
        if (t2 >= 0.0) v += noise.next() * decay(t2, 0.0025) * 0.8f;
        out[i] = v;
    }
}

void weaponSwitch(std::vector<float>& out, int rate) {
    Noise noise(37);
    LowPass slideTone(2500.0, rate);
    Osc ringA, ringB;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double t2 = t - 0.12;
        // The slide rises then stops; the catch rings like a spring-loaded part.
        float v = slideTone(noise.next()) * static_cast<float>(t < 0.1 ? std::sin(kTwoPi * 0.5 * t / 0.1) : 0.0) * 0.6f;
        if (t2 >= 0.0) {
            v += noise.next() * decay(t2, 0.004);
            v += (ringA.sine(1480.0, rate) + ringB.sine(2330.0, rate) * 0.6f) * decay(t2, 0.05) * 0.5f;
        }
        out[i] = v;
    }
}

void playerHurt(std::vector<float>& out, int rate) {
    Osc voice, vibrato;
    LowPass throat(900.0, rate);
    const double length = static_cast<double>(out.size()) / rate;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double hz = glide(190.0, 115.0, t, length) * (1.0 + 0.03 * vibrato.sine(9.0, rate));
        out[i] = throat(voice.saw(hz, rate)) * attack(t, 0.02) * decay(t, length * 0.45);
    }
}

void zombieDeath(std::vector<float>& out, int rate) {
    Osc voice, sub, tremolo;
    Noise noise(41);
    LowPass throat(600.0, rate);
    LowPass breath(1200.0, rate);
    const double length = static_cast<double>(out.size()) / rate;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double hz = glide(95.0, 48.0, t, length);
        const float shape = attack(t, 0.08) * static_cast<float>(std::max(0.0, 1.0 - t / length));
        const float wobble = 0.75f + 0.25f * tremolo.sine(6.0, rate);
        const float groan = throat(voice.saw(hz, rate) + 0.5f * sub.sine(hz * 0.5, rate));
        out[i] = (groan * wobble + breath(noise.next()) * 0.25f) * shape;
    }
}

void pickupCollect(std::vector<float>& out, int rate) {
    Osc tone, overtone;
    const double length = static_cast<double>(out.size()) / rate;
    const double note = length / 3.0;
    const double notes[3] = {659.25, 880.0, 1318.5};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const int n = std::min(2, static_cast<int>(t / note));
        const double tn = t - n * note;
        const float env = attack(tn, 0.004) * decay(tn, note * (n == 2 ? 0.8 : 0.4));
        out[i] = (tone.sine(notes[n], rate) + 0.3f * overtone.sine(notes[n] * 2.0, rate)) * env;
    }
}

void explosionBoom(std::vector<float>& out, int rate) {
    Noise noise(53);
    LowPass rumble(400.0, rate);
    LowPass crack(5000.0, rate);
    Osc sub;
    const double length = static_cast<double>(out.size()) / rate;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float n = noise.next();
        // The rumble darkens as it dies away.
        rumble.setCut(glide(700.0, 120.0, t, length), rate);
        out[i] = crack(n) * decay(t, 0.03) * 1.2f + rumble(n) * decay(t, length * 0.3) * 2.5f +
                 sub.sine(glide(55.0, 28.0, t, length * 0.6), rate) * decay(t, length * 0.25);
    }
}

void buildThud(std::vector<float>& out, int rate) {
    Noise noise(67);
    LowPass dull(600.0, rate);
    Osc knock;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[i] = knock.sine(glide(95.0, 42.0, t, 0.15), rate) * decay(t, 0.06) + dull(noise.next()) * decay(t, 0.02);
    }
}

void rockThrow(std::vector<float>& out, int rate) {
    Noise noise(79);
    LowPass air(800.0, rate);
    const double length = static_cast<double>(out.size()) / rate;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // A swing past the ear: louder and brighter in the middle.
        const double swing = std::sin(kTwoPi * 0.5 * t / length);
        air.setCut(400.0 + 2200.0 * swing, rate);
        out[i] = air(noise.next()) * static_cast<float>(swing * swing) * 2.0f;
    }
}

void uiClick(std::vector<float>& out, int rate) {
    Osc tick;
    Noise noise(89);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[i] = tick.sine(1250.0, rate) * decay(t, 0.008) + noise.next() * decay(t, 0.001) * 0.5f;
    }
}

struct Sound { const char* name; float length; Recipe recipe; };
constexpr Sound kSounds[] = {
    {"PistolShot", 0.25f, pistolShot},       {"EmptyClick", 0.1f, emptyClick},
    {"WeaponSwitch", 0.3f, weaponSwitch},    {"PlayerHurt", 0.35f, playerHurt},
    {"ZombieDeath", 0.9f, zombieDeath},      {"PickupCollect", 0.4f, pickupCollect},
    {"ExplosionBoom", 1.4f, explosionBoom},  {"BuildThud", 0.3f, buildThud},
    {"RockThrow", 0.4f, rockThrow},          {"UiClick", 0.06f, uiClick},
};

const Sound* findSound(std::string_view name) {
    for (const Sound& s : kSounds) if (name == s.name) return &s;
    return nullptr;
}

constexpr int kRate = 44100;        // [Hz] what the device mixes at, so no clip needs resampling
constexpr float kPeak = 0.8f;
constexpr double kFadeOut = 0.004;   // [s]

}  // namespace

const std::vector<std::string>& SoundBank::names() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const Sound& s : kSounds) out.emplace_back(s.name);
        return out;
    }();
    return list;
}

float SoundBank::defaultLength(std::string_view name) {
    const Sound* s = findSound(name);
    return s ? s->length : 0.0f;
}

std::vector<float> SoundBank::synthesise(std::string_view name, float seconds, int rate) {
    const Sound* sound = findSound(name);
    if (!sound || rate <= 0) return {};
    const double length = seconds > 0.0f && std::isfinite(seconds) ? seconds : sound->length;
    std::vector<float> out(static_cast<std::size_t>(std::max(1.0, std::round(length * rate))), 0.0f);
    sound->recipe(out, rate);

    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    const float gain = peak > 0.0f ? kPeak / peak : 0.0f;
    const auto fade = std::min(out.size(), static_cast<std::size_t>(kFadeOut * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float v = out[i] * gain;
        const std::size_t fromEnd = out.size() - 1 - i;
        if (fromEnd < fade) v *= static_cast<float>(fromEnd) / static_cast<float>(fade);
        out[i] = v;
    }
    return out;
}

int SoundBank::install(AssetRegistry& assets) {
    int added = 0;
    for (const Sound& s : kSounds) {
        AudioClip* clip = assets.get<AudioClip>(s.name);
        if (!clip) {
            auto made = std::make_unique<AudioClip>();
            made->setName(s.name);
            clip = static_cast<AudioClip*>(&assets.add(std::move(made)));
            ++added;
        }
        const float length = clip->length > 0.0f ? clip->length : s.length;
        clip->setSamples(synthesise(s.name, length, kRate), kRate);
    }
    return added;
}

}  // namespace engine
