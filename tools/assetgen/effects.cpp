// The sound effects: each is built from the synthesiser's voices, starts
// and ends with a short fade so none starts or stops on a click, and is
// brought to its own true peak (sounds.h gives the mix they are made for).
#include <algorithm>
#include <cmath>

#include "sounds.h"
#include "synth.h"

namespace assetgen {
namespace {

// Every one-shot peaks here (true peak, 4x; sounds.h gives the mix).
constexpr double kEffectPeakDb = -5.5;
// The wall and the paddle lower: at a corner both start in the same frame,
// which OpenAL starts in the same mixing period, and together they reach
// about 1.8 times one file's peak. Mixed with the match music at volume 75
// and OpenAL's centred 0.596 on each side, started together at every half
// millisecond of the loop, their worst place peaks at -1.3 dBTP; made at
// -5.8 dBTP it was -0.9 (tests/assets/mix_test.cpp).
constexpr double kHitPeakDb = -6.2;
// The gasp plays alone over the match music (at the handle entry), the
// cheer and the groan over its end: set higher, so that each stands as far
// above the music in its best band as before the mix was mastered (at
// -5.5 dBTP over the mastered match music the gasp stood 1.5 dB lower).
constexpr double kGaspPeakDb = -4.0, kFanfarePeakDb = -5.2;
// The hum plays at up to full volume, several at a time, under the match
// music: mastered far below the other effects so that it stays under it.
constexpr double kAmbientPeakDb = -24.5;
// After the fade, this much silence: the codec's last block then holds no
// sound, and the decoded file ends on silence too.
constexpr double kTailSeconds = 0.03;
// Before the fade-in, this much: the codec smears a block's error a few
// milliseconds ahead of a sharp attack, and in silence that is heard as a
// step when the sound starts. Too short to move a hit off its frame.
constexpr double kLeadSeconds = 0.004;

std::vector<float> Silence(double seconds) { return std::vector<float>(SampleCount(seconds) + 1, 0.0f); }

void AddAt(std::vector<float>& into, const std::vector<float>& what, double at, float gain) {
  std::size_t start = SampleCount(at);
  if (into.size() < start + what.size()) into.resize(start + what.size(), 0.0f);
  for (std::size_t i = 0; i < what.size(); ++i) into[start + i] += what[i] * gain;
}

// Scales to a true peak of peakDb.
void PeakAt(std::vector<float>& s, double peakDb) {
  const double top = TruePeak(s, 1);
  if (top <= 0.0) return;
  const float k = float(DbToGain(float(peakDb)) / top);
  for (float& v : s) v *= k;
}

// The serve and point cues play at volume 12 over the match music: they are
// set by their loudness, which decides whether they carry over it, 3.5 dB
// under where they stood against the music's -14 LUFS (it came down 4.5):
// a decibel more margin over the music in their best band than before
// (the band-limited saturation made them a little less dense). Their
// peak, some 4 dB higher than the other effects', is 0.12 of that there.
constexpr double kCueLoudness = -7.0, kCueCeilingDb = -2.0;

void LoudnessAt(std::vector<float>& s, double lufs) {
  const double now = IntegratedLoudness(s, 1);
  if (now < -100.0) return;
  const float k = DbToGain(float(lufs - now));
  for (float& v : s) v *= k;
}

// Fades in over fadeInSeconds (short: the attack stays an attack, only the
// first sample's step goes) and out over fadeSeconds, then the tail of
// silence and the peak.
void Finish(std::vector<float>& s, double fadeSeconds, double fadeInSeconds = 0.001, double peakDb = kEffectPeakDb) {
  FadeEnds(s, 1, fadeInSeconds, fadeSeconds);
  s.insert(s.begin(), SampleCount(kLeadSeconds), 0.0f);
  s.resize(s.size() + SampleCount(kTailSeconds), 0.0f);
  PeakAt(s, peakDb);
}

std::vector<float> MenuClick() {
  std::vector<float> s = Silence(0.07);
  Rng rng(0xC11Cull);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    phase += (1250.0 + 900.0 * std::exp(-t / 0.006)) / kRate;
    double tone = (std::sin(kTwoPi * phase) + 0.3 * std::sin(2.0 * kTwoPi * phase)) * std::exp(-t / 0.014);
    double tick = rng.Noise() * std::exp(-t / 0.0012);
    s[i] = float(0.8 * tone + 0.5 * tick);
  }
  Finish(s, 0.01);
  return s;
}

// Makes a cue dense enough to carry over the match music at a low volume:
// a limiter lifts everything within 10 dB of the peak up to it (the gain
// follows the envelope, 3 ms ahead, so it is down before a note starts),
// then a soft saturation adds bright harmonics and fills each wave out. The
// saturation runs at four times the rate, so the harmonics it adds above
// the band are filtered off instead of folding back. The limiter's gain is
// smoothed over 2 ms, forwards and backwards: followed sample by sample it
// turned each change of the envelope into a product of the notes, which in
// the serve cue stood 57 dB under its last note 147 Hz beside its
// harmonics, where harmonics above the band would fold back (71 smoothed,
// before the codec).
void Densify(std::vector<float>& s) {
  Normalise(s, 1.0f);
  const std::size_t ahead = SampleCount(0.003);
  const float floor = DbToGain(-10.0f), release = float(std::exp(-1.0 / (0.06 * kRate)));
  float env = 0.0f;
  std::vector<double> gain(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    float peak = 0.0f;
    for (std::size_t j = i; j < std::min(s.size(), i + ahead); ++j) peak = std::max(peak, std::fabs(s[j]));
    env = std::max(peak, env * release);
    gain[i] = 1.0 / std::max(env, floor);
  }
  const double smooth = std::exp(-1.0 / (0.002 * kRate));
  double g = gain.empty() ? 0.0 : gain.front();
  for (std::size_t i = 0; i < gain.size(); ++i) gain[i] = g = smooth * g + (1.0 - smooth) * gain[i];
  g = gain.empty() ? 0.0 : gain.back();
  for (std::size_t i = gain.size(); i-- > 0;) gain[i] = g = smooth * g + (1.0 - smooth) * gain[i];
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = float(s[i] * gain[i]);
  Normalise(s, 1.0f);
  SaturateOversampled(s, 1, 3.0f);
}

std::vector<float> BeginJingle() {
  Instrument lead;
  lead.wave = Wave::Pulse;
  lead.pulseWidth = 0.25f;
  lead.env = {0.003f, 0.06f, 0.7f, 0.18f};
  lead.cutoff = 6000.0f;
  lead.cutoffEnv = 6000.0f;
  lead.cutoffDecay = 0.1f;
  Instrument bell;
  bell.wave = Wave::Fm;
  bell.fmRatio = 2.0f;
  bell.fmIndex = 3.0f;
  bell.fmIndexDecay = 0.25f;
  bell.env = {0.002f, 0.3f, 0.35f, 0.25f};
  const int notes[] = {72, 76, 79, 84};
  std::vector<float> s = Silence(0.9);
  for (int i = 0; i < 4; ++i) {
    double hold = i == 3 ? 0.35 : 0.07;
    AddAt(s, RenderNote(lead, NoteFrequency(notes[i]), hold, 1.0f), 0.075 * i, 0.4f);
    AddAt(s, RenderNote(bell, NoteFrequency(notes[i] + 24), hold, 1.0f), 0.075 * i, 0.5f);
  }
  Densify(s);
  Finish(s, 0.05);
  LoudnessAt(s, kCueLoudness);
  return s;
}

std::vector<float> ScoreChime() {
  Instrument bell;
  bell.wave = Wave::Fm;
  bell.fmRatio = 3.5f;
  bell.fmIndex = 2.2f;
  bell.fmIndexDecay = 0.25f;
  bell.env = {0.002f, 0.9f, 0.0f, 0.2f};
  Instrument pure;
  pure.wave = Wave::Sine;
  pure.env = {0.002f, 1.1f, 0.0f, 0.2f};
  std::vector<float> s = Silence(1.3);
  AddAt(s, RenderNote(bell, NoteFrequency(88), 0.9, 1.0f), 0.0, 0.5f);
  AddAt(s, RenderNote(pure, NoteFrequency(88), 1.0, 1.0f), 0.0, 0.3f);
  AddAt(s, RenderNote(bell, NoteFrequency(95), 0.9, 1.0f), 0.11, 0.45f);
  AddAt(s, RenderNote(pure, NoteFrequency(95), 1.0, 1.0f), 0.11, 0.25f);
  Densify(s);
  Finish(s, 0.08);
  LoudnessAt(s, kCueLoudness);
  return s;
}

// Muted-trumpet "wah": a buzzy tone through a band-pass that opens and closes.
std::vector<float> Wah(int midi, double length, double bendSemitones, bool vibrato) {
  std::size_t n = SampleCount(length);
  std::vector<float> out(n);
  std::vector<double> hz(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate, u = t / length;
    double semis = bendSemitones * u * u;
    if (vibrato && t > 0.25) semis += 0.35 * std::sin(kTwoPi * 5.5 * (t - 0.25));
    hz[i] = NoteFrequency(midi) * std::pow(2.0, semis / 12.0);
  }
  const std::vector<float> sawWave = BandLimitedSaw(hz);
  Svf filter;
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate, u = t / length;
    double saw = sawWave[i];
    double open = vibrato ? std::sin(3.14159 * std::min(1.0, u * 2.2)) * (1.0 - 0.6 * u) : std::sin(3.14159 * u);
    filter.Set(float(350.0 + 1900.0 * open), 0.75f);
    filter.Process(float(saw));
    double env = std::min(1.0, t / 0.03) * std::min(1.0, (length - t) / 0.06);
    out[i] = float(filter.band * env);
  }
  return out;
}

std::vector<float> Disappointed() {
  std::vector<float> s = Silence(2.2);
  AddAt(s, Wah(55, 0.32, 0.0, false), 0.0, 1.0f);
  AddAt(s, Wah(54, 0.32, 0.0, false), 0.36, 1.0f);
  AddAt(s, Wah(53, 0.32, 0.0, false), 0.72, 1.0f);
  AddAt(s, Wah(52, 1.3, -1.5, true), 1.08, 1.1f);
  Finish(s, 0.05, 0.001, kFanfarePeakDb);
  return s;
}

std::vector<float> Cheer() {
  Instrument brass;
  brass.wave = Wave::Saw;
  brass.unison = 3;
  brass.detuneCents = 14.0f;
  brass.env = {0.02f, 0.15f, 0.75f, 0.18f};
  brass.cutoff = 1400.0f;
  brass.cutoffEnv = 3500.0f;
  brass.cutoffDecay = 0.12f;
  brass.resonance = 0.2f;
  std::vector<float> s = Silence(1.7);
  const double beat = 0.13;
  for (int i = 0; i < 3; ++i) {
    AddAt(s, RenderNote(brass, NoteFrequency(67), beat * 0.7, 0.9f), beat * i, 0.5f);
    AddAt(s, RenderNote(brass, NoteFrequency(72), beat * 0.7, 0.9f), beat * i, 0.35f);
  }
  const int chord[] = {60, 64, 67, 72, 76};
  for (int m : chord) AddAt(s, RenderNote(brass, NoteFrequency(m), 0.85, 1.0f), beat * 3, 0.32f);
  Rng rng(0xC4EE5ull);
  AddAt(s, Hat(rng, true), beat * 3, 0.35f);
  Instrument sparkle;
  sparkle.wave = Wave::Fm;
  sparkle.fmRatio = 4.0f;
  sparkle.fmIndex = 1.5f;
  sparkle.fmIndexDecay = 0.1f;
  sparkle.env = {0.002f, 0.25f, 0.0f, 0.1f};
  const int run[] = {84, 88, 91, 96};
  for (int i = 0; i < 4; ++i) AddAt(s, RenderNote(sparkle, NoteFrequency(run[i]), 0.2, 1.0f), beat * 3 + 0.06 * i, 0.15f);
  Finish(s, 0.12, 0.001, kFanfarePeakDb);
  return s;
}

std::vector<float> Gasp() {
  const double length = 0.75;
  std::vector<float> s = Silence(length);
  Rng rng(0x6A59ull);
  Svf f1, f2;
  for (std::size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate, u = t / length;
    float noise = rng.Noise();
    // Two vowel-like formants sliding up as the breath is drawn in.
    f1.Set(float(550.0 + 500.0 * u), 0.7f);
    f2.Set(float(1300.0 + 1500.0 * u), 0.6f);
    f1.Process(noise);
    f2.Process(noise);
    double env = std::pow(std::min(1.0, u / 0.8), 1.6) * std::min(1.0, (length - t) / 0.1);
    s[i] = float((f1.band * 1.0 + f2.band * 0.7 + noise * 0.05) * env);
  }
  Finish(s, 0.02, 0.001, kGaspPeakDb);
  return s;
}

// The wall: a short, hollow knock. Its body sits an octave and more above
// the match music's kick (110 to 180 Hz against 46 to 200 Hz falling to 46
// within 0.1 s) and dies in 40 ms, and a wooden rap between 600 Hz and
// 2 kHz carries it, a band the kick does not fill: heard as the rail, not as
// one more beat of the drum.
std::vector<float> Thud() {
  std::vector<float> s = Silence(0.22);
  Rng rng(0x7D0Dull);
  Svf rap, tok;
  rap.Set(1300.0f, 0.55f);
  tok.Set(620.0f, 0.85f);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    phase += (110.0 + 70.0 * std::exp(-t / 0.012)) / kRate;
    double body = std::sin(kTwoPi * phase) * std::exp(-t / 0.04);
    float noise = rng.Noise();
    rap.Process(noise);
    tok.Process(noise);
    double knock = (rap.band * 1.6 * std::exp(-t / 0.006) + tok.band * 1.2 * std::exp(-t / 0.02));
    s[i] = float(std::tanh(1.2 * (0.8 * body + knock)));
  }
  Finish(s, 0.03, 0.0007, kHitPeakDb);
  return s;
}

std::vector<float> Ping() {
  Instrument ping;
  ping.wave = Wave::Fm;
  ping.fmRatio = 2.0f;
  ping.fmIndex = 1.8f;
  ping.fmIndexDecay = 0.04f;
  ping.env = {0.001f, 0.22f, 0.0f, 0.05f};
  Instrument overtone;
  overtone.wave = Wave::Sine;
  overtone.env = {0.001f, 0.12f, 0.0f, 0.04f};
  std::vector<float> s = Silence(0.35);
  AddAt(s, RenderNote(ping, 1174.66, 0.22, 1.0f), 0.0, 0.7f);
  AddAt(s, RenderNote(overtone, 2349.32 * 1.5, 0.12, 1.0f), 0.0, 0.2f);
  Rng rng(0x9146ull);
  AddAt(s, Hat(rng, false), 0.0, 0.25f);
  Finish(s, 0.03, 0.0007, kHitPeakDb);
  return s;
}

// Every component has a whole number of periods in kAmbientFrames, so the
// last sample leads straight into the first.
std::vector<float> AmbientHum() {
  std::vector<float> s(kAmbientFrames);
  // Periods per loop: 55, 110, 110.5 (a slow beat), 165, 220 and 330.5 Hz.
  struct Part {
    double periods, amp;
  };
  const Part parts[] = {{110, 0.55}, {220, 0.40}, {221, 0.30}, {330, 0.18}, {440, 0.10}, {661, 0.05}};
  for (std::size_t i = 0; i < s.size(); ++i) {
    double u = double(i) / double(s.size());
    double v = 0.0;
    for (const Part& p : parts) v += p.amp * std::sin(kTwoPi * p.periods * u);
    double swell = 1.0 + 0.25 * std::sin(kTwoPi * u);  // one swell per loop
    double shimmer = 0.06 * std::sin(kTwoPi * 1760.0 * u) * (0.5 + 0.5 * std::sin(kTwoPi * 3.0 * u));
    s[i] = float(v * swell + shimmer);
  }
  PeakAt(s, kAmbientPeakDb);
  return s;
}

}  // namespace

std::vector<Sound> MakeEffects() {
  std::vector<Sound> out;
  // Each may come out of the codec 0.3 dB over the peak it was made at.
  auto add = [&](const char* file, std::vector<float> samples, double peakDb = kEffectPeakDb) {
    out.push_back({file, 1, std::move(samples), 0.4, peakDb + 0.3});
  };
  add("sfx/menu_horizontal.ogg", MenuClick());
  add("sfx/begin.ogg", BeginJingle());
  out.back().ceilingDb = kCueCeilingDb;
  add("sfx/score.ogg", ScoreChime());
  out.back().ceilingDb = kCueCeilingDb;
  add("sfx/disappointed.ogg", Disappointed(), kFanfarePeakDb);
  add("sfx/cheer.ogg", Cheer(), kFanfarePeakDb);
  add("sfx/gasp.ogg", Gasp(), kGaspPeakDb);
  // The hits' sum is what the mix's headroom is kept for: held to their peak.
  add("sfx/impact_boundary.ogg", Thud(), kHitPeakDb);
  out.back().ceilingDb = kHitPeakDb + 0.1;
  add("sfx/impact_paddle.ogg", Ping(), kHitPeakDb);
  out.back().ceilingDb = kHitPeakDb + 0.1;
  add("sfx/artifact_ambient.ogg", AmbientHum());
  // The loop is heard over and over: coded finer so the codec's noise on
  // either side of the seam stays below a sample step of the hum itself.
  out.back().quality = 0.9;
  out.back().ceilingDb = kAmbientPeakDb + 0.3;
  return out;
}

}  // namespace assetgen
