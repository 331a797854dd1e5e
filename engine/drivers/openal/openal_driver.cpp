// The real sound system: OpenAL Soft mixes, libsndfile decodes.
//
// The engine's core owns the game's handles and their rules
// (sound_handles.h); this driver keeps the device objects it names by
// number: effect buffers, stream files and voices.
//
// An effect is decoded into a mono AL buffer (mixed down at load time,
// because OpenAL only pans mono sources). Streams are decoded while they
// play: a feeder thread keeps a few short buffers queued on each playing
// stream, independent of the frame rate, so a slow frame never starves the
// music (in a page, which has one thread, the frame loop feeds them:
// stream_feeder.h). Stereo music is played unpanned, straight to the output
// channels where the device offers AL_SOFT_direct_channels.
//
// Nothing starts or stops on a step: a stream's first piece fades in over
// kRampSeconds (and again should its queue run dry and start afresh), and a
// stopped voice glides to silence (gain_glide.h) and is let go only once
// that has been mixed, kStopHold later; the core ends its channel at once, so
// the game hears the stop at once. A freed effect's voices glide out so too,
// and its buffer is deleted once the last of them has stopped.
// Effects start at silence in their files.
//
// Voices are a fixed pool of sources, named by their place in it from 1.
// When every source is busy the oldest one-shot gives way, never a looping
// sound.
//
// All state is shared between the engine thread and the feeder under one
// mutex; decoding happens outside it.
//
// Beyond plain OpenAL the driver asks for two extensions and does without
// them where they are missing (as in the browser's OpenAL): direct channels
// and the disconnect event. Their constants are spelt out here, since not
// every OpenAL ships AL/alext.h.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_driver.h"
#include "gain_glide.h"
#include "mixer_rules.h"
#include "pan_law.h"
#include "sound_file.h"
#include "stream_feeder.h"

#ifndef ALC_CONNECTED
#define ALC_CONNECTED 0x313
#endif
#ifndef AL_DIRECT_CHANNELS_SOFT
#define AL_DIRECT_CHANNELS_SOFT 0x1033
#endif

namespace zorva::audio {
namespace {

constexpr int kMaxVoices = 64;
// A stream's fade-in: short enough that its first beat is where it was.
constexpr double kRampSeconds = 0.005;
// How long a stopped voice holds its source while its gain glides to 0:
// the glide, and a mixing period for the mixer to take it up.
constexpr auto kStopHold = std::chrono::milliseconds(static_cast<int>(kGlideSeconds * 1000) + 25);
using Clock = std::chrono::steady_clock;

ALenum Format(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

// One stream being played: its own decoder and buffers.
struct Feed {
  StreamDecoder decoder;  // touched only by the feeder once playing
  bool loop = false;
  int pieceFrames = 0;
  std::vector<std::int16_t> piece;  // feeder only
  std::vector<ALuint> buffers;      // every buffer of the feed
  std::vector<ALuint> idle;         // buffers not queued (under the mutex)
  bool detached = false;            // the voice let go: the feeder keeps off
  bool decoderDone = false;         // no more audio to read (feeder only)
  bool endQueued = false;           // the last piece is queued
  int fadeInDone = 0;               // frames of the fade-in already played
};

struct AudioVoice {
  ALuint source = 0;
  bool busy = false;  // a sound was started on it and not let go
  std::uint64_t serial = 0;
  bool loop = false;
  bool paused = false;
  bool monoPannable = true;
  int volume = 100, pan = 0;  // as last set: the pan law's gain goes with the volume
  ALuint effectBuffer = 0;  // effects
  std::shared_ptr<Feed> feed;
  bool stopping = false;    // stopped, gain gliding to 0 until stopAt
  Clock::time_point stopAt;
};

// An opened stream: its file, which every play opens afresh.
struct StreamFile {
  std::string path;
};

class OpenALDriver final : public AudioDriver {
 public:
  explicit OpenALDriver(LogFn log) : log_(std::move(log)) {}
  ~OpenALDriver() override { Close(); }

  bool Open() override {
    std::lock_guard lock(mu_);
    if (open_) return true;
    device_ = alcOpenDevice(nullptr);
    if (device_ == nullptr) {
      Log("audio: no sound device could be opened; sound is off");
      return false;
    }
    const ALCint attrs[] = {ALC_MONO_SOURCES, kMaxVoices, ALC_STEREO_SOURCES, kMaxVoices, 0};
    context_ = alcCreateContext(device_, attrs);
    if (context_ == nullptr || alcMakeContextCurrent(context_) == ALC_FALSE) {
      Log("audio: the sound device gave no mixing context; sound is off");
      if (context_ != nullptr) alcDestroyContext(context_);
      alcCloseDevice(device_);
      context_ = nullptr;
      device_ = nullptr;
      return false;
    }
    // Sources sit on a unit circle for panning only; distance does nothing.
    // The listener faces -z with +y up, said outright: OpenAL's default,
    // but the browser's OpenAL starts with no orientation, and every
    // source then sounds from the centre.
    alDistanceModel(AL_NONE);
    const ALfloat orientation[] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    voices_.clear();
    for (int i = 0; i < kMaxVoices; ++i) {
      ALuint source = 0;
      alGetError();
      alGenSources(1, &source);
      if (alGetError() != AL_NO_ERROR) break;
      AudioVoice v;
      v.source = source;
      voices_.push_back(v);
    }
    if (voices_.empty()) {
      Log("audio: the sound device gave no voices; sound is off");
      CloseDeviceLocked();
      return false;
    }
    directChannels_ = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    canDetectLoss_ = alcIsExtensionPresent(device_, "ALC_EXT_disconnect") == ALC_TRUE;
    const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
    Log("audio: OpenAL on \"" + std::string(name != nullptr ? name : "?") + "\", " +
        std::to_string(voices_.size()) + " voices" +
        (directChannels_ ? ", stereo music unpanned" : ""));
    open_ = true;
    lost_ = false;
    lossLogged_ = false;
    quit_ = false;
    feeder_ = StartStreamFeeder([this] { FeedAll(); });
    return true;
  }

  void Close() override {
    bool gliding = false;
    {
      std::lock_guard lock(mu_);
      if (!open_) return;
      // The program's end is a stop too: every sound glides out first.
      for (AudioVoice& v : voices_)
        if (v.busy && !lost_) {
          GlideGainToSilence(v.source);
          gliding = true;
        }
    }
    if (gliding) std::this_thread::sleep_for(kStopHold);
    {
      std::lock_guard lock(mu_);
      quit_ = true;
    }
    feeder_.reset();
    std::lock_guard lock(mu_);
    for (AudioVoice& v : voices_) {
      if (v.busy || v.stopping) ReleaseVoice(v);
      alDeleteSources(1, &v.source);
    }
    voices_.clear();
    for (const ALuint buffer : buffers_) alDeleteBuffers(1, &buffer);
    for (const ALuint buffer : doomed_) alDeleteBuffers(1, &buffer);
    buffers_.clear();
    doomed_.clear();
    streams_.clear();
    CloseDeviceLocked();
    open_ = false;
  }

  // Decoded outside the lock (14-18 ms an effect as a match starts), so the
  // feeder is never kept waiting by a load.
  DeviceSound LoadEffect(const std::string& path) override {
    {
      std::lock_guard lock(mu_);
      if (Dead()) return 0;
    }
    std::vector<std::int16_t> pcm;
    int rate = 0;
    const bool decoded = DecodeMono16(path, &pcm, &rate);
    std::lock_guard lock(mu_);  // the log too: the feeder logs under it
    if (!decoded) {
      Log("audio: cannot decode effect " + path);
      return 0;
    }
    if (Dead()) return 0;
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                 rate);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      Log("audio: cannot buffer effect " + path);
      return 0;
    }
    buffers_.push_back(buffer);
    return buffer;
  }

  // A buffer cannot be deleted while a source holds it: one whose voice
  // still glides out is deleted once that voice stops (ReleaseVoice).
  void FreeEffect(DeviceSound effect) override {
    std::lock_guard lock(mu_);
    const auto buffer = static_cast<ALuint>(effect);
    const auto it = std::find(buffers_.begin(), buffers_.end(), buffer);
    if (!open_ || it == buffers_.end()) return;
    buffers_.erase(it);
    doomed_.push_back(buffer);
    // The core has stopped the voices it plays on; any left are over.
    for (AudioVoice& v : voices_)
      if (v.busy && v.effectBuffer == buffer) {
        if (Ended(v))
          ReleaseVoice(v);
        else
          FadeOut(v);
      }
    DeleteDoomed();
  }

  DeviceSound LoadStream(const std::string& path) override {
    std::lock_guard lock(mu_);
    if (Dead()) return 0;
    SoundInfo info;
    if (!ProbeSoundFile(path, &info)) {
      Log("audio: cannot open stream " + path);
      return 0;
    }
    streams_.push_back(std::make_unique<StreamFile>(StreamFile{path}));
    return reinterpret_cast<DeviceSound>(streams_.back().get());
  }

  // A voice playing the stream keeps its own decoder and buffers.
  void FreeStream(DeviceSound stream) override {
    std::lock_guard lock(mu_);
    std::erase_if(streams_, [&](const auto& s) { return reinterpret_cast<DeviceSound>(s.get()) == stream; });
  }

  Voice PlayEffect(DeviceSound effect, int volume, int pan, float pitch, bool loop) override {
    std::lock_guard lock(mu_);
    if (Dead()) return 0;
    AudioVoice* v = Acquire();
    if (v == nullptr) return 0;
    const ALuint s = v->source;
    const auto buffer = static_cast<ALuint>(effect);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    v->effectBuffer = buffer;
    v->loop = loop;
    v->monoPannable = true;
    SetupSource(*v, volume, pan, pitch, false);
    alSourcePlay(s);
    return Assign(*v);
  }

  Voice PlayStream(DeviceSound stream, bool loop, int volume) override {
    std::lock_guard lock(mu_);
    if (Dead()) return 0;
    const std::string& path = reinterpret_cast<const StreamFile*>(stream)->path;
    auto feed = std::make_shared<Feed>();
    if (!feed->decoder.Open(path)) {
      Log("audio: cannot open stream " + path);
      return 0;
    }
    AudioVoice* v = Acquire();
    if (v == nullptr) return 0;
    feed->loop = loop;
    feed->pieceFrames = std::max(256, feed->decoder.rate() / kStreamPiecesPerSecond);
    feed->piece.resize(static_cast<std::size_t>(feed->pieceFrames) * feed->decoder.outChannels());
    feed->buffers.resize(static_cast<std::size_t>(StreamQueuePieces()));
    alGenBuffers(StreamQueuePieces(), feed->buffers.data());
    feed->idle = feed->buffers;
    const bool stereo = feed->decoder.outChannels() == 2;
    const ALuint s = v->source;
    alSourcei(s, AL_BUFFER, 0);
    alSourcei(s, AL_LOOPING, AL_FALSE);  // looping is done by the feeder
    v->effectBuffer = 0;
    v->loop = loop;
    v->monoPannable = !stereo;
    SetupSource(*v, volume, 0, 1.0f, stereo && directChannels_);
    v->feed = std::move(feed);
    // The feeder fills the queue and starts the source at once.
    const Voice voice = Assign(*v);
    WakeFeeder();
    return voice;
  }

  bool SetPanning(Voice voice, int pan) override {
    std::lock_guard lock(mu_);
    AudioVoice* v = Sounding(voice);
    if (v == nullptr) return false;
    if (!v->monoPannable) return true;
    v->pan = pan;
    Place(*v);
    return true;
  }

  bool SetVolume(Voice voice, int volume) override {
    std::lock_guard lock(mu_);
    AudioVoice* v = Sounding(voice);
    if (v == nullptr) return false;
    v->volume = volume;
    Place(*v);
    return true;
  }

  bool SetPitch(Voice voice, float pitch) override {
    std::lock_guard lock(mu_);
    AudioVoice* v = Sounding(voice);
    if (v == nullptr) return false;
    alSourcef(v->source, AL_PITCH, ClampPitch(pitch));
    return true;
  }

  bool Pause(Voice voice) override {
    std::lock_guard lock(mu_);
    AudioVoice* v = Sounding(voice);
    if (v == nullptr) return false;
    if (v->paused) return true;
    v->paused = true;
    alSourcePause(v->source);
    return true;
  }

  bool Resume(Voice voice) override {
    std::lock_guard lock(mu_);
    AudioVoice* v = Sounding(voice);
    if (v == nullptr) return false;
    if (!v->paused) return true;
    v->paused = false;
    Restart(*v);
    return true;
  }

  void Stop(Voice voice) override {
    std::lock_guard lock(mu_);
    if (AudioVoice* v = Playing(voice)) FadeOut(*v);
  }

  bool Ended(Voice voice) override {
    std::lock_guard lock(mu_);
    const AudioVoice* v = Playing(voice);
    return v == nullptr || Ended(*v);
  }

  void Update(float) override {
    {
      std::lock_guard lock(mu_);
      if (Dead()) return;  // reports a lost device on the engine's thread
    }
    feeder_->Frame();
  }

 private:
  void Log(const std::string& line) {
    if (log_) log_(line);
  }

  // True when calls must do nothing: not open, or the device went away
  // (logged once, here on the engine's thread).
  bool Dead() {
    if (!open_) return true;
    if (!lost_) return false;
    if (!lossLogged_) {
      lossLogged_ = true;
      Log("audio: the sound device was disconnected; sound is off");
    }
    return true;
  }

  void CloseDeviceLocked() {
    alcMakeContextCurrent(nullptr);
    if (context_ != nullptr) alcDestroyContext(context_);
    if (device_ != nullptr) alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
  }

  void SetupSource(AudioVoice& v, int volume, int pan, float pitch, bool direct) {
    const ALuint s = v.source;
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(s, AL_PITCH, ClampPitch(pitch));
    if (directChannels_) alSourcei(s, AL_DIRECT_CHANNELS_SOFT, direct ? AL_TRUE : AL_FALSE);
    v.volume = volume;
    v.pan = pan;
    Place(v);
  }

  // The voice's place and gain for its pan and volume. Only a mono sound
  // is panned; a stereo one plays as it is, at its volume's gain.
  void Place(const AudioVoice& v) {
    const PanPlacement p = v.monoPannable ? PlacePan(v.pan) : PanPlacement{0.0f, -1.0f, 1.0f};
    alSource3f(v.source, AL_POSITION, p.x, 0.0f, p.z);
    alSourcef(v.source, AL_GAIN, VolumeToGain(v.volume) * p.gain);
  }

  // The voice's number: its place in the pool, from 1.
  Voice Assign(AudioVoice& v) {
    v.busy = true;
    v.serial = nextSerial_++;
    v.paused = false;
    return static_cast<Voice>(&v - voices_.data()) + 1;
  }

  // Whether a voice's sound has played out by itself (or was let go).
  bool Ended(const AudioVoice& v) const {
    if (lost_ || !v.busy) return true;
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED) return false;
    // A stream also stops when its queue runs dry; it has ended only once
    // its last piece was queued.
    return !v.feed || v.feed->endQueued;
  }

  // The busy voice numbered `voice`, or null (none, or let go).
  AudioVoice* Playing(Voice voice) {
    if (voice == 0 || voice > voices_.size() || Dead()) return nullptr;
    AudioVoice& v = voices_[voice - 1];
    return v.busy ? &v : nullptr;
  }

  // The same while its sound goes on.
  AudioVoice* Sounding(Voice voice) {
    AudioVoice* v = Playing(voice);
    return v != nullptr && !Ended(*v) ? v : nullptr;
  }

  // A free source: an idle one, else one whose sound ended, else one that
  // was stopped and is fading, else the oldest one-shot. Null when every
  // source plays a loop.
  AudioVoice* Acquire() {
    AudioVoice* oldest = nullptr;
    AudioVoice* fading = nullptr;
    ReleaseFaded();
    for (AudioVoice& v : voices_) {
      if (!v.busy && !v.stopping) return &v;
    }
    for (AudioVoice& v : voices_) {
      if (v.stopping) {
        if (fading == nullptr || v.stopAt < fading->stopAt) fading = &v;
        continue;
      }
      if (Ended(v)) {
        ReleaseVoice(v);
        return &v;
      }
      if (!v.loop && (oldest == nullptr || v.serial < oldest->serial)) oldest = &v;
    }
    // A stopped voice still gliding to silence gives way first.
    if (fading != nullptr) oldest = fading;
    if (oldest != nullptr) ReleaseVoice(*oldest);
    return oldest;
  }

  // Turns the voice down; the source stops once the glide to silence has
  // been mixed (ReleaseFaded).
  void FadeOut(AudioVoice& v) {
    GlideGainToSilence(v.source);
    if (v.feed) v.feed->detached = true;  // what is queued is enough
    v.busy = false;
    v.stopping = true;
    v.stopAt = Clock::now() + kStopHold;
  }

  void ReleaseFaded() {
    const Clock::time_point now = Clock::now();
    for (AudioVoice& v : voices_)
      if (v.stopping && now >= v.stopAt) ReleaseVoice(v);
  }

  void ReleaseVoice(AudioVoice& v) {
    v.stopping = false;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    if (v.feed) {
      v.feed->detached = true;
      alDeleteBuffers(static_cast<ALsizei>(v.feed->buffers.size()), v.feed->buffers.data());
      v.feed.reset();
    }
    v.busy = false;
    v.effectBuffer = 0;
    v.paused = false;
    if (!doomed_.empty()) DeleteDoomed();
  }

  // Deletes the freed buffers no source holds any more.
  void DeleteDoomed() {
    std::erase_if(doomed_, [&](ALuint buffer) {
      for (const AudioVoice& v : voices_)
        if ((v.busy || v.stopping) && v.effectBuffer == buffer) return false;
      alDeleteBuffers(1, &buffer);
      return true;
    });
  }

  // Continues a paused voice. A stream that ran dry while paused is left to
  // the feeder, which restarts it from fresh buffers.
  void Restart(AudioVoice& v) {
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) alSourcePlay(v.source);
    if (v.feed) WakeFeeder();
  }

  // Called under the mutex.
  void WakeFeeder() {
    if (feeder_) feeder_->Wake();
  }

  // Unqueues what the source has finished with (under the mutex). A stopped
  // source counts its whole queue as finished.
  static void Reclaim(ALuint source, Feed& feed) {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source, 1, &b);
      feed.idle.push_back(b);
    }
  }

  // Tops up one stream's queue, by StreamPiecesPerRound() pieces at most;
  // decoding runs without the mutex.
  void Pump(const std::shared_ptr<Feed>& feed, ALuint source) {
    const int perRound = StreamPiecesPerRound();
    for (int pieces = 0; pieces < perRound; ++pieces) {
      ALuint buffer = 0;
      {
        std::lock_guard lock(mu_);
        if (feed->detached || lost_ || quit_) return;
        Reclaim(source, *feed);
        if (feed->decoderDone || feed->idle.empty()) return;
        buffer = feed->idle.back();
        feed->idle.pop_back();
        // A start from an empty queue rises from silence: the first one, and
        // one after the queue ran dry (a feeder held up longer than the
        // queue lasts), which would otherwise begin on a step.
        if (StartsEmpty(source)) feed->fadeInDone = 0;
        if (QueueLeadIn(*feed, source, buffer)) {
          --pieces;
          continue;
        }
      }
      const int frames = feed->decoder.Read(feed->piece.data(), feed->pieceFrames, feed->loop);
      if (frames < feed->pieceFrames) feed->decoderDone = true;
      FadeIn(*feed, frames);
      std::lock_guard lock(mu_);
      if (feed->detached || lost_) return;  // the voice deleted the buffers
      ALint state = AL_STOPPED;
      alGetSourcei(source, AL_SOURCE_STATE, &state);
      // After running dry the stale queue must go, or playing again would
      // repeat it.
      if (state == AL_STOPPED) Reclaim(source, *feed);
      if (frames > 0) {
        alBufferData(buffer, Format(feed->decoder.outChannels()), feed->piece.data(),
                     static_cast<ALsizei>(static_cast<std::size_t>(frames) * feed->decoder.outChannels() *
                                          sizeof(std::int16_t)),
                     feed->decoder.rate());
        alSourceQueueBuffers(source, 1, &buffer);
      } else {
        feed->idle.push_back(buffer);
      }
      if (feed->decoderDone) feed->endQueued = true;
      const AudioVoice* v = VoiceOf(*feed);
      if (v != nullptr && !v->paused && state != AL_PLAYING && frames > 0)
        alSourcePlay(source);
    }
  }

  // The stream's first kRampSeconds rise from silence (feeder only).
  static void FadeIn(Feed& feed, int frames) {
    const int ramp = static_cast<int>(kRampSeconds * feed.decoder.rate());
    const int channels = feed.decoder.outChannels();
    for (int i = 0; i < frames && feed.fadeInDone < ramp; ++i, ++feed.fadeInDone)
      for (int c = 0; c < channels; ++c) {
        std::int16_t& v = feed.piece[static_cast<std::size_t>(i * channels + c)];
        v = static_cast<std::int16_t>(v * feed.fadeInDone / ramp);
      }
  }

  // Whether the source is about to start from an empty queue (under the
  // mutex).
  static bool StartsEmpty(ALuint source) {
    ALint state = AL_STOPPED, queued = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    return state != AL_PLAYING && state != AL_PAUSED && queued == 0;
  }

  // Queues the platform's lead-in of silence in buffer when the stream is
  // about to start from an empty queue (under the mutex). Says whether it
  // used the buffer.
  static bool QueueLeadIn(Feed& feed, ALuint source, ALuint buffer) {
    const int frames = static_cast<int>(StreamLeadInSeconds() * feed.decoder.rate());
    if (frames <= 0 || !StartsEmpty(source)) return false;
    const std::size_t samples = static_cast<std::size_t>(std::min(frames, feed.pieceFrames)) *
                                static_cast<std::size_t>(feed.decoder.outChannels());
    std::fill_n(feed.piece.begin(), samples, std::int16_t{0});
    alBufferData(buffer, Format(feed.decoder.outChannels()), feed.piece.data(),
                 static_cast<ALsizei>(samples * sizeof(std::int16_t)), feed.decoder.rate());
    alSourceQueueBuffers(source, 1, &buffer);
    return true;
  }

  const AudioVoice* VoiceOf(const Feed& feed) const {
    for (const AudioVoice& v : voices_)
      if (v.feed.get() == &feed) return &v;
    return nullptr;
  }

  // One round of the feeder: notes a lost device, then tops up every
  // stream that still has audio to queue.
  void FeedAll() {
    std::vector<std::pair<std::shared_ptr<Feed>, ALuint>> feeds;
    {
      std::lock_guard lock(mu_);
      if (quit_ || !open_) return;
      ReleaseFaded();
      if (canDetectLoss_ && !lost_) {
        ALCint connected = ALC_TRUE;
        alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
        if (connected == ALC_FALSE) lost_ = true;
      }
      for (const AudioVoice& v : voices_)
        if (v.busy && v.feed && !v.feed->endQueued) feeds.emplace_back(v.feed, v.source);
    }
    for (const auto& [feed, source] : feeds) Pump(feed, source);
    // The last owner of a stopped stream closes its file here.
  }

  LogFn log_;
  std::mutex mu_;
  std::unique_ptr<StreamFeeder> feeder_;
  bool quit_ = false;

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  bool open_ = false;
  bool lost_ = false;
  bool lossLogged_ = false;
  bool directChannels_ = false;
  bool canDetectLoss_ = false;

  std::vector<AudioVoice> voices_;
  std::vector<ALuint> buffers_;  // the effects loaded and not freed
  std::vector<ALuint> doomed_;   // freed effects a gliding voice still holds
  std::vector<std::unique_ptr<StreamFile>> streams_;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace

std::unique_ptr<AudioDriver> MakeOpenALDriver(LogFn log) {
  return std::make_unique<OpenALDriver>(std::move(log));
}

}  // namespace zorva::audio
