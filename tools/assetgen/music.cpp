// The two music loops, written as a small tracker: note lists in sixteenth
// steps, drum patterns, instruments, and delay and reverb buses that run
// round the loop so every tail wraps into the start.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "sounds.h"
#include "synth.h"

namespace assetgen {
namespace {

struct Note {
  std::vector<int> midi;  // empty: rest
  int steps = 1;
};

// "E5:3 r:2 A3+C4+E4:16": note names with octave, '#' or 'b', chords joined
// by '+', length in sixteenth steps after ':'.
std::vector<Note> ParseNotes(const std::string& text) {
  static const int semitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  std::vector<Note> out;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    std::size_t colon = token.find(':');
    if (colon == std::string::npos) throw std::runtime_error("note without length: " + token);
    Note note;
    note.steps = std::stoi(token.substr(colon + 1));
    std::string pitches = token.substr(0, colon);
    if (pitches != "r") {
      std::istringstream parts(pitches);
      std::string p;
      while (std::getline(parts, p, '+')) {
        if (p.size() < 2 || p[0] < 'A' || p[0] > 'G') throw std::runtime_error("bad note: " + p);
        int value = semitone[p[0] - 'A'];
        std::size_t at = 1;
        if (p[at] == '#') ++value, ++at;
        else if (p[at] == 'b') --value, ++at;
        value += 12 * (std::stoi(p.substr(at)) + 1);
        note.midi.push_back(value);
      }
    }
    out.push_back(note);
  }
  return out;
}

struct Bus {
  float dry = 1.0f, delay = 0.0f, reverb = 0.0f;
};

class Song {
 public:
  Song(int framesPerStep, int bars, std::uint64_t seed)
      : stepFrames(framesPerStep), dry(std::size_t(framesPerStep) * 16 * std::size_t(bars)),
        delaySend(dry.Frames()), reverbSend(dry.Frames()), rng(seed) {}

  std::size_t StepFrame(int step) const { return std::size_t(step) * std::size_t(stepFrames); }
  double StepSeconds() const { return double(stepFrames) / kRate; }

  void Send(const std::vector<float>& sound, int step, float gain, float pan, Bus bus) {
    std::size_t at = StepFrame(step);
    if (bus.dry > 0) dry.Add(sound, at, gain * bus.dry, pan);
    if (bus.delay > 0) delaySend.Add(sound, at, gain * bus.delay, pan);
    if (bus.reverb > 0) reverbSend.Add(sound, at, gain * bus.reverb, pan);
  }

  // A note list from the given step; gate is the held part of each length.
  // Chord notes spread over the stereo field around pan.
  void Play(const Instrument& inst, const std::string& notes, int step, float gain, float pan, Bus bus,
            float gate = 0.85f, int transpose = 0) {
    for (const Note& n : ParseNotes(notes)) {
      for (std::size_t i = 0; i < n.midi.size(); ++i) {
        float spread = n.midi.size() > 1 ? (float(i) / float(n.midi.size() - 1) - 0.5f) * 0.8f : 0.0f;
        float velocity = 1.0f + 0.06f * rng.Noise();
        std::vector<float> sound =
            RenderNote(inst, NoteFrequency(n.midi[i] + transpose), n.steps * StepSeconds() * gate, velocity);
        Send(sound, step, gain, pan + spread, bus);
      }
      step += n.steps;
    }
  }

  // One bar of a drum pattern: 16 characters, 'x' a hit, 'X' an accent,
  // 'o' a soft hit, anything else silence.
  template <typename Voice>
  void Drum(const std::string& pattern, int bar, Voice voice, float gain, float pan, Bus bus) {
    for (int i = 0; i < 16 && i < int(pattern.size()); ++i) {
      char c = pattern[std::size_t(i)];
      float level = c == 'X' ? 1.0f : c == 'x' ? 0.75f : c == 'o' ? 0.4f : 0.0f;
      if (level <= 0) continue;
      float variation = 1.0f + 0.05f * rng.Noise();
      std::vector<float> hit = voice(rng);
      Send(hit, bar * 16 + i, gain * level * variation, pan, bus);
    }
  }

  // Delay and reverb returns mixed in, an optional dip of dipDb around 3 kHz
  // (two octaves wide), saturated gently (at four times the rate, so
  // nothing folds back), brought to its integrated loudness. No limiter:
  // the loop's true peak is whatever the mix gives at that loudness, and
  // must stay under the ceiling.
  Sound Master(const std::string& file, int delaySteps, float delayFeedback, float roomSize, float reverbGain,
               float drive, double loudness, float dipDb = 0.0f) {
    StereoLoop out = dry;
    out.Mix(LoopDelay(delaySend, std::size_t(delaySteps) * std::size_t(stepFrames), delayFeedback, 0.35f), 1.0f);
    out.Mix(LoopReverb(reverbSend, roomSize, 0.3f), reverbGain);
    if (dipDb != 0.0f) LoopEq(out, 3000.0f, dipDb, 0.3f);
    float top = 0.0f;
    for (std::size_t i = 0; i < out.Frames(); ++i) top = std::max({top, std::fabs(out.l[i]), std::fabs(out.r[i])});
    Sound s{file, 2, std::vector<float>(out.Frames() * 2), 0.4};
    const float norm = top > 0 ? 1.0f / top : 1.0f;
    for (std::size_t i = 0; i < out.Frames(); ++i) {
      s.samples[2 * i] = out.l[i] * norm;
      s.samples[2 * i + 1] = out.r[i] * norm;
    }
    // The loop is saturated as a loop: a copy of its end before its start
    // and of its start after its end, so the filters see it wrap.
    const std::size_t pad = 1024, frames = out.Frames();
    std::vector<float> wrapped((frames + 2 * pad) * 2);
    for (std::size_t i = 0; i < frames + 2 * pad; ++i)
      for (std::size_t c = 0; c < 2; ++c) wrapped[2 * i + c] = s.samples[2 * ((i + frames - pad) % frames) + c];
    SaturateOversampled(wrapped, 2, drive);
    std::copy(wrapped.begin() + std::ptrdiff_t(2 * pad), wrapped.begin() + std::ptrdiff_t(2 * (pad + frames)),
              s.samples.begin());
    const float gain = DbToGain(float(loudness - IntegratedLoudness(s.samples, 2)));
    for (float& v : s.samples) v *= gain;
    return s;
  }

 private:
  int stepFrames;
  StereoLoop dry, delaySend, reverbSend;
  Rng rng;
};

// Integrated loudness of each loop's file (sounds.h): the match music plays
// at volume 75, 2.5 dB down.
constexpr double kMenuLoudness = -18.5, kMatchLoudness = -16.0;

auto kKick = [](float punch) { return [punch](Rng&) { return Kick(punch); }; };
auto kSnare = [](float tone) { return [tone](Rng& r) { return Snare(r, tone); }; };
auto kHat = [](bool open) { return [open](Rng& r) { return Hat(r, open); }; };
auto kClap = [](Rng& r) { return Clap(r); };

// Root-position chord tones for the arpeggios and pads.
struct Chord {
  const char* pad;   // the pad's voicing, one bar long
  const char* bass;  // root note name with octave
  int tones[4];      // arpeggio notes (midi)
};

}  // namespace

// The match: a driving A-minor loop at 130 bpm, 32 bars of four 8-bar
// sections (groove, theme, bridge, theme again); the last bar sits on the
// dominant with a snare fill that lands on the first.
Sound MakeMatchMusic() {
  Song song(5088, 32, 0x9076ull);
  const Chord Am{"A3+C4+E4+A4:16", "A1", {57, 60, 64, 69}};
  const Chord F{"F3+A3+C4+F4:16", "F1", {53, 57, 60, 65}};
  const Chord C{"G3+C4+E4+G4:16", "C2", {55, 60, 64, 67}};
  const Chord G{"G3+B3+D4+G4:16", "G1", {55, 59, 62, 67}};
  const Chord Dm{"A3+D4+F4+A4:16", "D2", {57, 62, 65, 69}};
  const Chord E{"G#3+B3+E4+G#4:16", "E1", {56, 59, 64, 68}};
  const Chord* bars[32] = {&Am, &F, &C, &G, &Am, &F, &C, &G,  &Am, &F, &C, &G, &Am, &F, &C, &G,
                           &Dm, &Am, &F, &E, &Dm, &Am, &F, &E, &Am, &F, &C, &G, &Am, &F, &C, &E};

  Instrument bass;
  bass.wave = Wave::Saw;
  bass.unison = 2;
  bass.detuneCents = 8.0f;
  bass.env = {0.003f, 0.1f, 0.7f, 0.05f};
  bass.cutoff = 380.0f;
  bass.cutoffEnv = 2000.0f;
  bass.cutoffDecay = 0.08f;
  bass.resonance = 0.45f;

  Instrument arp;
  arp.wave = Wave::Pulse;
  arp.pulseWidth = 0.125f;
  arp.env = {0.002f, 0.07f, 0.25f, 0.05f};
  arp.cutoff = 3200.0f;

  Instrument lead;
  lead.wave = Wave::Pulse;
  lead.pulseWidth = 0.3f;
  lead.unison = 2;
  lead.detuneCents = 10.0f;
  lead.env = {0.01f, 0.2f, 0.75f, 0.12f};
  lead.cutoff = 2600.0f;
  lead.cutoffEnv = 2500.0f;
  lead.cutoffDecay = 0.15f;
  lead.vibratoRate = 5.5f;
  lead.vibratoDepth = 0.15f;
  lead.vibratoDelay = 0.18f;

  Instrument sawLead = lead;
  sawLead.wave = Wave::Saw;
  sawLead.unison = 3;
  sawLead.detuneCents = 14.0f;
  sawLead.cutoff = 2200.0f;

  Instrument pad;
  pad.wave = Wave::Saw;
  pad.unison = 4;
  pad.detuneCents = 18.0f;
  pad.env = {0.35f, 0.5f, 0.8f, 0.5f};
  pad.cutoff = 1100.0f;
  pad.resonance = 0.15f;

  const Bus dryOnly{1, 0, 0}, arpBus{1, 0.3f, 0.15f}, leadBus{1, 0.28f, 0.3f}, padBus{0.8f, 0, 0.6f},
      drumBus{1, 0, 0.08f};

  const std::string theme[8] = {
      "E5:3 A5:3 C6:2 B5:2 A5:2 E5:4", "F5:3 A5:3 C6:2 D6:2 C6:2 A5:4", "G5:3 E5:3 G5:2 C6:4 B5:2 G5:2",
      "D6:6 B5:2 G5:4 r:4",           "E5:3 A5:3 C6:2 E6:4 D6:2 C6:2", "A5:3 C6:3 F6:2 E6:2 D6:2 C6:4",
      "E6:3 D6:3 C6:2 G5:4 E5:2 G5:2", "B5:4 D6:4 B5:2 A5:2 G5:4"};
  const std::string bridge[8] = {"F5:4 A5:4 D6:6 C6:2",      "C6:4 B5:2 A5:2 E5:8",      "F5:2 G5:2 A5:4 C6:4 A5:4",
                                 "G#5:6 B5:2 E6:8",          "D6:4 F6:4 E6:2 D6:2 A5:4", "C6:4 E6:4 A5:8",
                                 "A5:2 C6:2 F6:4 E6:4 C6:4", "B5:4 G#5:4 E5:4 B4:4"};
  const int bassOctaves[8] = {0, 12, 0, 0, 12, 0, 12, 0};

  for (int b = 0; b < 32; ++b) {
    const Chord& ch = *bars[b];
    int step = b * 16;
    // Bass: eighths with octave jumps.
    for (int i = 0; i < 8; ++i) {
      std::string n = std::string(ch.bass) + ":2";
      song.Play(bass, n, step + 2 * i, 0.55f, 0.0f, dryOnly, 0.8f, bassOctaves[i]);
    }
    // Arpeggio: sixteenths up and down the chord, left and right.
    if (b < 16 || b >= 24) {
      static const int order[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 3, 1, 2};
      for (int i = 0; i < 16; ++i) {
        int midi = ch.tones[order[i]] + 12;
        std::vector<float> s = RenderNote(arp, NoteFrequency(midi), song.StepSeconds() * 0.6, 1.0f);
        song.Send(s, step + i, b < 8 ? 0.24f : 0.19f, (i % 2) ? 0.6f : -0.6f, arpBus);
      }
    }
    if (b >= 4) song.Play(pad, ch.pad, step, b >= 16 && b < 24 ? 0.13f : 0.09f, 0.0f, padBus, 0.95f);
    if (b >= 8 && b < 16) song.Play(lead, theme[b - 8], step, 0.4f, 0.1f, leadBus);
    if (b >= 16 && b < 24) song.Play(sawLead, bridge[b - 16], step, 0.36f, -0.1f, leadBus);
    if (b >= 24) {
      song.Play(lead, theme[b - 24], step, 0.4f, 0.2f, leadBus);
      song.Play(lead, theme[b - 24], step, 0.14f, -0.5f, leadBus, 0.85f, -12);
    }

    // Drums.
    bool last = b == 31;
    song.Drum("X...x...X...x...", b, kKick(1.0f), 0.95f, 0.0f, drumBus);
    if (last)
      song.Drum("....X...xoxoxxXX", b, kSnare(0.8f), 0.5f, 0.05f, drumBus);
    else
      song.Drum(b % 4 == 3 ? "....X.......X.xo" : "....X.......X...", b, kSnare(0.8f), 0.5f, 0.05f, drumBus);
    if (b >= 16 && b < 24) song.Drum("....x.......x...", b, kClap, 0.35f, -0.1f, drumBus);
    song.Drum("o.x.o.x.o.x.o.x.", b, kHat(false), 0.22f, 0.4f, drumBus);
    if (b % 2 == 1 && !last) song.Drum("..............x.", b, kHat(true), 0.18f, -0.3f, drumBus);
  }
  // The dip leaves room for the serve and point cues, which play far softer
  // and carry over the music by their partials between 1 and 5 kHz.
  return song.Master("music/pong.ogg", 3, 0.35f, 0.6f, 1.0f, 2.0f, kMatchLoudness, -5.0f);
}

// The title: a calm D-major loop at 92 bpm, 24 bars: pads and arpeggio,
// then the bell theme, then a second theme that climbs back to the start.
Sound MakeMenuMusic() {
  Song song(7190, 24, 0x3E7Aull);
  const Chord Dmaj7{"D3+F#3+A3+C#4:16", "D2", {62, 66, 69, 73}};
  const Chord Bm7{"D3+F#3+A3+B3:16", "B1", {59, 62, 66, 69}};
  const Chord Gmaj7{"D3+F#3+G3+B3:16", "G1", {55, 59, 62, 66}};
  const Chord A{"C#3+E3+A3+C#4:16", "A1", {57, 61, 64, 69}};
  const Chord Em7{"D3+E3+G3+B3:16", "E2", {52, 55, 59, 62}};
  const Chord Fsm7{"C#3+E3+F#3+A3:16", "F#1", {54, 57, 61, 64}};
  const Chord A7{"C#3+E3+G3+A3:16", "A1", {57, 61, 64, 67}};
  const Chord* bars[24] = {&Dmaj7, &Bm7,  &Gmaj7, &A,    &Dmaj7, &Bm7,  &Em7, &A,    &Dmaj7, &Bm7,  &Gmaj7, &A,
                           &Dmaj7, &Bm7,  &Em7,   &A,    &Gmaj7, &Fsm7, &Em7, &Dmaj7, &Gmaj7, &Fsm7, &Em7,  &A7};

  Instrument pad;
  pad.wave = Wave::Saw;
  pad.unison = 4;
  pad.detuneCents = 20.0f;
  pad.env = {0.8f, 1.0f, 0.85f, 1.2f};
  pad.cutoff = 850.0f;
  pad.resonance = 0.1f;

  Instrument arp;
  arp.wave = Wave::Triangle;
  arp.env = {0.004f, 0.25f, 0.2f, 0.2f};

  Instrument bell;
  bell.wave = Wave::Fm;
  bell.fmRatio = 1.0f;
  bell.fmIndex = 1.6f;
  bell.fmIndexDecay = 0.45f;
  bell.env = {0.004f, 1.2f, 0.35f, 0.5f};
  bell.vibratoRate = 4.5f;
  bell.vibratoDepth = 0.08f;
  bell.vibratoDelay = 0.3f;

  Instrument shine;
  shine.wave = Wave::Fm;
  shine.fmRatio = 3.5f;
  shine.fmIndex = 1.0f;
  shine.fmIndexDecay = 0.2f;
  shine.env = {0.002f, 0.6f, 0.0f, 0.3f};

  Instrument bass;
  bass.wave = Wave::Triangle;
  bass.env = {0.01f, 0.3f, 0.8f, 0.15f};
  bass.cutoff = 700.0f;

  const Bus padBus{0.7f, 0, 0.8f}, arpBus{0.8f, 0.4f, 0.3f}, leadBus{1, 0.3f, 0.45f}, dryOnly{1, 0, 0.05f},
      drumBus{1, 0, 0.15f};

  const std::string themeA[8] = {"F#5:6 E5:2 D5:4 A4:4", "B4:6 C#5:2 D5:4 F#5:4", "G5:6 F#5:2 D5:4 B4:4",
                                 "C#5:8 E5:4 A5:4",       "A5:6 F#5:2 E5:4 D5:4",  "F#5:6 D5:2 B4:4 D5:4",
                                 "E5:4 G5:4 B5:4 A5:2 G5:2", "F#5:4 E5:4 C#5:8"};
  const std::string themeB[8] = {"B5:6 A5:2 F#5:4 D5:4", "C#6:6 B5:2 A5:4 F#5:4", "G5:4 B5:4 E6:6 D6:2",
                                 "C#6:4 A5:4 F#5:8",      "D6:6 B5:2 G5:4 B5:4",   "A5:6 F#5:2 C#6:4 A5:4",
                                 "G5:4 F#5:4 E5:4 B4:4",  "C#5:4 E5:4 G5:4 A5:4"};

  for (int b = 0; b < 24; ++b) {
    const Chord& ch = *bars[b];
    int step = b * 16;
    song.Play(pad, ch.pad, step, 0.16f, 0.0f, padBus, 1.0f);
    std::string root = ch.bass;
    song.Play(bass, root + ":6 " + root + ":2 " + root + ":8", step, 0.5f, 0.0f, dryOnly, 0.9f);
    // Eighth-note arpeggio rising over two octaves and back.
    static const int order[8] = {0, 1, 2, 3, 0, 3, 2, 1};
    for (int i = 0; i < 8; ++i) {
      int midi = ch.tones[order[i]] + (i >= 4 && order[i] == 0 ? 12 : 0);
      std::vector<float> s = RenderNote(arp, NoteFrequency(midi), song.StepSeconds() * 1.5, 1.0f);
      song.Send(s, step + 2 * i, 0.22f, (i % 2) ? 0.5f : -0.5f, arpBus);
    }
    if (b >= 8 && b < 16) {
      song.Play(bell, themeA[b - 8], step, 0.34f, 0.15f, leadBus);
      song.Play(shine, themeA[b - 8], step, 0.06f, -0.3f, leadBus, 0.5f, 12);
    }
    if (b >= 16) {
      song.Play(bell, themeB[b - 16], step, 0.34f, 0.15f, leadBus);
      song.Play(shine, themeB[b - 16], step, 0.08f, -0.3f, leadBus, 0.5f, 12);
    }
    if (b >= 4) {
      song.Drum("X.........x.....", b, kKick(0.3f), 0.6f, 0.0f, drumBus);
      song.Drum("o.x.o.x.o.x.o.x.", b, kHat(false), 0.1f, 0.35f, drumBus);
    }
    if (b >= 8) song.Drum(b == 23 ? "........x...x.xx" : "........x.......", b, kSnare(0.4f), 0.22f, -0.1f, drumBus);
  }
  return song.Master("music/mainmenu.ogg", 3, 0.4f, 0.8f, 1.2f, 1.1f, kMenuLoudness);
}

}  // namespace assetgen
