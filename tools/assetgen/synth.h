// A small synthesiser for effects and music: band-limited oscillators, FM,
// envelopes, a state-variable filter, noise drums, and the loop-aware delay
// and reverb that let a tune wrap its tails into its own start.
#pragma once

#include <cstddef>
#include <vector>

#include "rng.h"

namespace assetgen {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

enum class Wave { Sine, Triangle, Saw, Pulse, Fm };

struct Envelope {
  float attack = 0.005f, decay = 0.1f, sustain = 0.7f, release = 0.1f;  // seconds, level
};

struct Instrument {
  Wave wave = Wave::Sine;
  float pulseWidth = 0.5f;     // Pulse: duty cycle
  int unison = 1;              // Saw/Pulse: detuned copies
  float detuneCents = 0.0f;    // spread of the copies
  float fmRatio = 1.0f;        // Fm: modulator frequency / carrier frequency
  float fmIndex = 0.0f;        // Fm: modulation index at the note's start
  float fmIndexDecay = 0.0f;   // Fm: seconds for the index to fall by e
  Envelope env;
  float cutoff = 0.0f;         // low-pass cutoff in Hz (0: no filter)
  float cutoffEnv = 0.0f;      // extra cutoff at the note's start, in Hz
  float cutoffDecay = 0.2f;    // seconds for that extra to fall by e
  float resonance = 0.1f;      // 0..1
  float vibratoRate = 0.0f;    // Hz
  float vibratoDepth = 0.0f;   // semitones
  float vibratoDelay = 0.0f;   // seconds before the vibrato starts
  float gain = 1.0f;
};

double NoteFrequency(int midi);

// A sawtooth from -1 to 1 following a frequency given for each sample,
// band-limited at every edge.
std::vector<float> BandLimitedSaw(const std::vector<double>& hz);

// The whole samples in a span of seconds: the product with the rate,
// rounded to double, then truncated. Rounded to double explicitly, so the
// count never hangs on wider registers: 0.15 s times 44100 is exactly
// 6614.99999999999975..., which double rounds to 6615 and x87's 80-bit
// registers keep below it (6614). Nearest rounding would lengthen others
// by a sample (0.35 s is 15434.999999999998 in double) and shift the music's
// noise.
std::size_t SampleCount(double seconds);

// Mono samples of one note held for hold seconds, plus its release.
std::vector<float> RenderNote(const Instrument& inst, double freq, double hold, float velocity);

// A topology-preserving state-variable filter.
class Svf {
 public:
  void Set(float cutoffHz, float resonance);
  // Returns the low-pass output; band and high are kept for the caller.
  float Process(float x);
  float band = 0.0f, high = 0.0f;
  // band times this has unit gain at the cutoff.
  float Damping() const { return k; }

 private:
  float g = 0.1f, k = 1.4f, s1 = 0.0f, s2 = 0.0f;
};

// Drum voices, each a one-shot of mono samples.
std::vector<float> Kick(float punch);
std::vector<float> Snare(Rng& rng, float tone);
std::vector<float> Hat(Rng& rng, bool open);
std::vector<float> Clap(Rng& rng);

// A stereo loop of fixed length: whatever is added past its end wraps to
// its start, so tails of the last bar sound at the first.
struct StereoLoop {
  explicit StereoLoop(std::size_t frames) : l(frames, 0.0f), r(frames, 0.0f) {}
  std::size_t Frames() const { return l.size(); }
  // pan -1 (left) .. 1 (right), equal power.
  void Add(const std::vector<float>& mono, std::size_t start, float gain, float pan);
  void Mix(const StereoLoop& other, float gain);
  std::vector<float> l, r;
};

// Stereo ping-pong delay over a loop as if it had been playing for ever
// (two passes; the second is kept).
StereoLoop LoopDelay(const StereoLoop& in, std::size_t delayFrames, float feedback, float damping);
// Freeverb-style stereo reverb over a loop, likewise steady state.
StereoLoop LoopReverb(const StereoLoop& in, float roomSize, float damping);

// A bell-shaped cut (or boost) of gainDb at centreHz over a loop, steady
// state like the delay: the filter runs round the loop twice.
void LoopEq(StereoLoop& loop, float centreHz, float gainDb, float resonance);

// Scales so the largest magnitude is peak (a no-op on silence).
void Normalise(std::vector<float>& samples, float peak);
float DbToGain(float db);

// tanh(drive * x) / tanh(drive), computed at four times the rate and
// filtered back, so the harmonics it adds above the audio band do not fold
// back into it. Each channel of interleaved samples on its own.
void SaturateOversampled(std::vector<float>& samples, int channels, float drive);

// The largest magnitude between the samples too (4x interpolation), as a
// true-peak meter reads it, over each channel of interleaved samples.
double TruePeak(const std::vector<float>& samples, int channels);
// Integrated loudness in LUFS (EBU R128: K-weighting, 400 ms blocks, the
// absolute and relative gates) of interleaved samples; -200 for silence or
// a sound shorter than one block.
double IntegratedLoudness(const std::vector<float>& samples, int channels);

// Raised-cosine fades at both ends, so a sound starts and ends at silence.
void FadeEnds(std::vector<float>& samples, int channels, double inSeconds, double outSeconds);

}  // namespace assetgen
