// One frame of a rally on the headless engine: the play update and the
// submission of the whole picture (1200 background tiles, the field, 400
// wall blocks), without artifacts and with five drifting clouds. Time per
// iteration is time per frame; compare the two within one run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "field/lunge.h"
#include "hge.h"
#include "hge_headless.h"
#include "match/match_state.h"
#include "shell/state_manager.h"

namespace {

void MatchFrame(benchmark::State& state) {
  const int artifactCount = static_cast<int>(state.range(0));
  const std::filesystem::path writeDir = std::filesystem::temp_directory_path() / "zorva-match-bench";
  std::filesystem::create_directories(writeDir);
  hgeHeadless::Options options;
  options.delta = 0.01f;  // game paths resolve beside the executable, as for the game
  options.writeDir = writeDir.string();
  hgeHeadless::Enable(options);
  HGE* engine = hgeCreate(HGE_VERSION);
  engine->System_SetState(HGE_INIFILE, "Info\\Data.txt");
  if (!engine->System_Initiate()) {
    state.SkipWithError("headless engine did not start");
    return;
  }
  if (std::string missing = MatchState::FindMissingResource(); !missing.empty()) {
    state.SkipWithError(missing.c_str());
    return;
  }
  StateManager::Instance().SetUpKey(HGEK_UP);
  StateManager::Instance().SetDownKey(HGEK_DOWN);

  auto* match = new MatchState();
  match->Enter();
  match->SetPhase(MatchPhase::Play);
  for (int i = 0; i < artifactCount; ++i) {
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
    match->phaseTime = 0.0f;
    match->UpdatePlay(0.01f);
    engine->Gfx_BeginScene(0);
    engine->Gfx_Clear(0);
    match->Render();
    engine->Gfx_EndScene();
    benchmark::DoNotOptimize(hgeHeadless::LastFrameDraws().size());
  }
  state.counters["quads"] = static_cast<double>(hgeHeadless::LastFrameDraws().size());
  state.SetLabel("headless engine (draw recorder)");

  match->Exit();
  delete match;
  engine->System_Shutdown();
  engine->Release();
  hgeHeadless::Disable();
  std::filesystem::remove_all(writeDir);
}

BENCHMARK(MatchFrame)->ArgName("artifacts")->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace
