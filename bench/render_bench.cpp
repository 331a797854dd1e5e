// The match picture on the real SDL engine under an X server (Xvfb), with
// SDL's OpenGL renderer and every frame presented, drawn three ways in the
// same run and the same window:
//   engine: MatchState::Render through sprites, fonts and particles, as the
//           game draws it (1200 background tiles, 400 wall blocks, ...);
//   naive:  the very quads of that frame, one SDL_RenderCopyExF (or a fill
//           for the untextured blocks) per quad;
//   limit:  the background and the two wall bands as three quads, the rest
//           (paddles, puck, explosions, clouds, popups, goal marks) through
//           the engine as the match draws it.
// The ways take turns in short runs of frames; the counters carry frames
// per second of each and the ratios engine_over_limit and engine_over_naive.
// Before timing, one frame of each is read back and compared, so the three
// really draw the same picture. Skipped without an X display.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sdl/sdl_video.h"
#include "engine_impl.h"
#include "hge.h"
#include "hge_headless.h"
#include "hgesprite.h"
#include "match/match_state.h"
#include "shell/state_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

// The OpenGL renderer string of the current context ("llvmpipe (LLVM ...)"),
// fetched through SDL so the program does not link libGL itself.
std::string GlRendererString() {
  using GetString = const unsigned char* (*)(unsigned);
  auto fn = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!fn) return "?";
  const unsigned char* s = fn(0x1F01);  // GL_RENDERER
  return s ? reinterpret_cast<const char*>(s) : "?";
}

// The SDL texture behind a game's texture handle (the SDL driver's device
// texture is its SDL_Texture).
SDL_Texture* SdlTexture(const zorva::EngineImpl& engine, HTEXTURE tex) {
  return reinterpret_cast<SDL_Texture*>(engine.TextureOf(tex).device);
}

// One quad as a single SDL_RenderCopyExF: the quad's centre, side lengths
// and turn give the target, its texture coordinates the source region.
void DrawQuadNaive(SDL_Renderer* renderer, const zorva::EngineImpl& engine, const hgeQuad& q) {
  const hgeVertex* v = q.v;
  const SDL_BlendMode mode = (q.blend & BLEND_ALPHAADD) ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
  const DWORD c = v[0].col;
  const float cx = (v[0].x + v[2].x) * 0.5f, cy = (v[0].y + v[2].y) * 0.5f;
  const float w = std::hypot(v[1].x - v[0].x, v[1].y - v[0].y);
  const float h = std::hypot(v[3].x - v[0].x, v[3].y - v[0].y);
  const SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
  SDL_Texture* tex = q.tex != 0 ? SdlTexture(engine, q.tex) : nullptr;
  if (!tex) {
    SDL_SetRenderDrawBlendMode(renderer, mode);
    SDL_SetRenderDrawColor(renderer, Uint8(GETR(c)), Uint8(GETG(c)), Uint8(GETB(c)), Uint8(GETA(c)));
    SDL_RenderFillRectF(renderer, &dst);
    return;
  }
  int tw = 0, th = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  const float u0 = std::min(v[0].tx, v[1].tx), u1 = std::max(v[0].tx, v[1].tx);
  const float t0 = std::min(v[0].ty, v[3].ty), t1 = std::max(v[0].ty, v[3].ty);
  const SDL_Rect src{int(std::lround(u0 * float(tw))), int(std::lround(t0 * float(th))),
                     int(std::lround((u1 - u0) * float(tw))), int(std::lround((t1 - t0) * float(th)))};
  int flip = SDL_FLIP_NONE;
  if (v[1].tx < v[0].tx) flip |= SDL_FLIP_HORIZONTAL;
  if (v[3].ty < v[0].ty) flip |= SDL_FLIP_VERTICAL;
  const double angle = std::atan2(v[1].y - v[0].y, v[1].x - v[0].x) * 180.0 / M_PI;
  SDL_SetTextureBlendMode(tex, mode);
  SDL_SetTextureColorMod(tex, Uint8(GETR(c)), Uint8(GETG(c)), Uint8(GETB(c)));
  SDL_SetTextureAlphaMod(tex, Uint8(GETA(c)));
  SDL_RenderCopyExF(renderer, tex, &src, &dst, angle, nullptr, SDL_RendererFlip(flip));
}

// Share of pixels where some channel differs by more than 48 of 255.
double DifferingShare(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF);
      if (std::abs(d) > 48) {
        ++differing;
        break;
      }
    }
  }
  return a.empty() ? 1.0 : double(differing) / double(a.size());
}

void RenderMatchPicture(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display: start Xvfb and set DISPLAY");
    return;
  }
  setenv("SDL_RENDER_DRIVER", "opengl", 0);
  hgeHeadless::Disable();
  HGE* engine = hgeCreate(HGE_VERSION);
  engine->System_SetState(HGE_TITLE, "ZORVA renderer benchmark");
  engine->System_SetState(HGE_WINDOWED, true);
  engine->System_SetState(HGE_USESOUND, false);
  engine->System_SetState(HGE_TEXTUREFILTER, true);  // as the game sets it
  auto* impl = zorva::EngineImpl::Current();
  if (!engine->System_Initiate() || !impl || !dynamic_cast<zorva::SdlVideo*>(&impl->Video())) {
    state.SkipWithError(("the SDL engine did not start: " + engine->System_GetErrorMessage()).c_str());
    engine->Release();
    return;
  }
  auto& video = *dynamic_cast<zorva::SdlVideo*>(&impl->Video());
  SDL_Renderer* renderer = video.Renderer();
  if (std::string missing = MatchState::FindMissingResource(); !missing.empty()) {
    state.SkipWithError(missing.c_str());
    engine->System_Shutdown();
    engine->Release();
    return;
  }
  StateManager::Instance().SetUpKey(HGEK_UP);
  StateManager::Instance().SetDownKey(HGEK_DOWN);

  // A busy rally moment, frozen: explosions, two clouds, both popups, goals.
  auto* match = new MatchState();
  match->Enter();
  match->SetPhase(MatchPhase::Play);
  match->puck->SetPosition(410, 260);
  match->leftPaddle->SetPosition(33, 220);
  match->rightPaddle->SetPosition(767, 380);
  // Two artifact hits (a coloured and a plain explosion each) a tenth of a
  // second old, and two clouds a second old: a few hundred particles.
  const hgeParticleSystem* colours[] = {match->explodeRed, match->explodeBlue};
  hgeParticleSystem* plain = match->resources->GetParticleSystem("Explode");
  for (int i = 0; i < 2; ++i) {
    match->artifacts.push_back(new Artifact(i ? ArtifactKind::Blue : ArtifactKind::Red, 300.0f + 200.0f * float(i),
                                            440.0f, 0.0f, 0.0f,
                                            match->resources->GetParticleSystem("Artifact1")));
  }
  for (int step = 0; step < 100; ++step) {
    if (step == 90) {
      for (int i = 0; i < 2; ++i) {
        const float x = 250.0f + 300.0f * float(i), y = 220.0f + 60.0f * float(i);
        match->particles->SpawnPS(&colours[i]->info, x, y);
        if (plain) match->particles->SpawnPS(&plain->info, x, y);
      }
    }
    match->particles->Update(0.01f);
    for (Artifact* artifact : match->artifacts) artifact->Update(0.01f);
  }
  match->leftPopupValue = 1250;
  match->leftPopupX = 60;
  match->leftPopupY = 180;
  match->leftPopupColor = hgeColorRGB(0xFFFFE040);
  match->rightPopupValue = 375;
  match->rightPopupX = 740;
  match->rightPopupY = 360;
  match->rightPopupColor = hgeColorRGB(0xC040C0FF);
  match->leftPlayer->SetGoals(2);
  match->rightPlayer->SetGoals(3);

  auto fullBackground = std::make_unique<hgeSprite>(match->resources->GetTexture("bg"), 0, 0, 800, 600);
  auto band = std::make_unique<hgeSprite>(0, 0, 0, 800, 50);
  band->SetColor(0xFF000000);

  // The engine frame once more, recording its quads for the naive replay.
  std::vector<hgeQuad> frameQuads;
  video.Batcher().ResetStats();
  video.Batcher().Record(&frameQuads);
  engine->Gfx_BeginScene(0);
  engine->Gfx_Clear(0);
  match->Render();
  video.Batcher().Record(nullptr);
  video.Batcher().Flush();
  const zorva::QuadBatcher::Stats engineStats = video.Batcher().GetStats();
  engine->Gfx_EndScene();
  std::set<SDL_Texture*> used;
  for (const hgeQuad& q : frameQuads)
    if (SDL_Texture* t = SdlTexture(*impl, q.tex)) used.insert(t);

  const std::function<void()> drawEngine = [&] {
    engine->Gfx_BeginScene(0);
    engine->Gfx_Clear(0);
    match->Render();
  };
  const std::function<void()> drawNaive = [&] {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const hgeQuad& q : frameQuads) DrawQuadNaive(renderer, *impl, q);
  };
  const std::function<void()> drawLimit = [&] {
    engine->Gfx_BeginScene(0);
    engine->Gfx_Clear(0);
    fullBackground->Render(0, 0);
    match->RenderField();
    band->Render(0, 0);
    band->Render(0, 550);
    for (int i = 0; i < match->leftPlayer->GetGoals(); ++i) match->leftGoalMarker->Render(50.0f + 12.0f * i, 32);
    for (int i = 0; i < match->rightPlayer->GetGoals(); ++i) match->rightGoalMarker->Render(750.0f - 12.0f * i, 32);
  };
  // Ends a frame of the given way: the engine's scene end, or the plain
  // present; the naive way leaves the shared textures' tint as it found it.
  const auto present = [&](int way) {
    if (way == 1) {
      for (SDL_Texture* t : used) {
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
      }
      SDL_RenderPresent(renderer);
    } else {
      engine->Gfx_EndScene();
    }
  };
  const std::function<void()>* ways[3] = {&drawEngine, &drawNaive, &drawLimit};

  // The three pictures, read back before presenting.
  std::vector<Uint32> pictures[3];
  for (int way = 0; way < 3; ++way) {
    (*ways[way])();
    video.Batcher().Flush();
    pictures[way].resize(800 * 600);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pictures[way].data(), 800 * 4);
    present(way);
  }
  const std::set<Uint32> shades(pictures[0].begin(), pictures[0].end());
  const double naiveDiff = DifferingShare(pictures[0], pictures[1]);
  const double limitDiff = DifferingShare(pictures[0], pictures[2]);
  if (shades.size() < 100 || naiveDiff > 0.001 || limitDiff > 0.001) {
    state.SkipWithError("the three ways do not draw the same picture");
  }

  constexpr int kRun = 8;  // frames of one way before the next takes over
  double seconds[3] = {0, 0, 0};
  long frames[3] = {0, 0, 0};
  long turn = 0;
  for (auto _ : state) {
    SDL_PumpEvents();
    for (int k = 0; k < 3; ++k) {
      const int way = int((turn + k) % 3);  // each way leads in turn
      const auto start = Clock::now();
      for (int f = 0; f < kRun; ++f) {
        (*ways[way])();
        present(way);
      }
      seconds[way] += std::chrono::duration<double>(Clock::now() - start).count();
      frames[way] += kRun;
    }
    ++turn;
  }

  const double fps[3] = {frames[0] / std::max(seconds[0], 1e-9), frames[1] / std::max(seconds[1], 1e-9),
                         frames[2] / std::max(seconds[2], 1e-9)};
  state.counters["engine_fps"] = fps[0];
  state.counters["naive_fps"] = fps[1];
  state.counters["limit_fps"] = fps[2];
  state.counters["engine_over_limit"] = fps[0] / fps[2];
  state.counters["engine_over_naive"] = fps[0] / fps[1];
  state.counters["quads"] = double(engineStats.quadsIn);
  state.counters["quads_merged"] = double(engineStats.quadsOut);
  state.counters["submissions"] = double(engineStats.submissions);
  state.counters["naive_diff"] = naiveDiff;
  state.counters["limit_diff"] = limitDiff;
  state.SetLabel("SDL " + video.RendererName() + " renderer on " + video.DriverName() + ", GL: " +
                 GlRendererString());

  fullBackground.reset();
  band.reset();
  match->Exit();
  delete match;
  engine->System_Shutdown();
  engine->Release();
}

BENCHMARK(RenderMatchPicture)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
