// The match on the headless engine. MatchFrame: one frame of a rally, the
// play update and the submission of the whole picture (1200 background
// tiles, the field, 400 wall blocks), the human's paddle gliding, without
// artifacts and with five drifting clouds. RallyStep: the play update
// alone, in a normal and in a stalled frame. Time per iteration is time per frame; compare the cases
// within one run.
#include <benchmark/benchmark.h>

#include <string>

#include "hge.h"
#include "hge_headless.h"
#include "match/match_state.h"
#include "shell/state_manager.h"
#include "tests/support/headless_game.h"
#include "tests/support/scratch_dir.h"

namespace {

// A match in its rally on the game's shell, started on the headless engine
// as the tests start it; Ready() is false (and the benchmark skipped) when
// it could not be built.
class BenchMatch {
 public:
  BenchMatch(benchmark::State& state, float delta) {
    hgeHeadless::Options options;
    options.delta = delta;  // game paths resolve beside the executable, as for the game
    options.writeDir = writeDir_.path().string();
    if (!zorva_testing::StartHeadlessGame(options)) {
      state.SkipWithError("headless engine did not start");
      return;
    }
    if (std::string missing = MatchState::FindMissingResource(); !missing.empty()) {
      state.SkipWithError(missing.c_str());
      return;
    }
    match = new MatchState();
    StateManager::Instance().Push(match);
    match->SetPhase(MatchPhase::Play);
    engine = hge;
  }
  ~BenchMatch() { zorva_testing::StopHeadlessGame(); }
  BenchMatch(const BenchMatch&) = delete;
  BenchMatch& operator=(const BenchMatch&) = delete;

  bool Ready() const { return match != nullptr; }

  HGE* engine = nullptr;
  MatchState* match = nullptr;

 private:
  zorva_testing::ScratchDir writeDir_{"zorva-match-bench"};
};

void MatchFrame(benchmark::State& state) {
  BenchMatch bench(state, 0.01f);
  if (!bench.Ready()) return;
  MatchState* match = bench.match;
  for (int i = 0; i < state.range(0); ++i) {
    // Standing clouds across the middle, clear of the puck's line.
    match->artifacts.push_back(new Artifact(ArtifactKind::Green, 220.0f + 90.0f * i, 480.0f, 0.0f, 0.0f,
                                            match->resources->GetParticleSystem("Artifact1")));
  }
  for (int i = 0; i < 100; ++i)
    for (Artifact* artifact : match->artifacts) artifact->Update(0.01f);  // clouds at full size

  for (auto _ : state) {
    // The same rally moment every frame: no goal, no speed-up.
    match->puck->SetPosition(400, 200);
    match->puck->SetVelocity(250, 120);
    match->leftPaddle->SetPosition(33, 300);
    match->leftPaddle->SetVelocity(0, 200);  // gliding after a key-up
    match->phaseTime = 0.0f;
    match->UpdatePlay(0.01f);
    bench.engine->Gfx_BeginScene(0);
    bench.engine->Gfx_Clear(0);
    match->Render();
    bench.engine->Gfx_EndScene();
    benchmark::DoNotOptimize(hgeHeadless::LastFrameDraws().size());
  }
  state.counters["quads"] = static_cast<double>(hgeHeadless::LastFrameDraws().size());
  state.SetLabel("headless engine (draw recorder)");
}

BENCHMARK(MatchFrame)->ArgName("artifacts")->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

// The play update alone, no artifacts, no drawing: a normal frame (0.01 s,
// the puck moves 4 px) and a stalled one (0.11 s, 44 px), both paddles
// gliding undriven. The puck flies between the paddles, so neither frame has
// a hit.
void RallyStep(benchmark::State& state) {
  const bool stalled = state.range(0) != 0;
  const float dt = stalled ? 0.11f : 0.01f;
  BenchMatch bench(state, dt);
  if (!bench.Ready()) return;
  MatchState* match = bench.match;
  for (auto _ : state) {
    match->puck->SetPosition(300, 200);
    match->puck->SetVelocity(-400, 120);
    match->leftPaddle->SetVelocity(0, 200);
    match->rightPaddle->SetVelocity(0, -200);
    match->phaseTime = 0.0f;
    match->UpdatePlay(dt);
    benchmark::DoNotOptimize(match->puck->GetPosition());
  }
  state.SetLabel(stalled ? "stalled frame" : "normal frame");
}

BENCHMARK(RallyStep)->ArgName("stalled")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
