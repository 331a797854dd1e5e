// zorva-soundstats FILE...: the mastering figures of sound files (the
// generated assets, a captured session), one line each: sample peak, true
// peak (4x), first and last sample, RMS, integrated loudness (EBU R128;
// -200 for a sound shorter than a 400 ms block), clipped samples, the
// largest step between two samples and the onset (the first sample at 1 %
// of the peak, in ms).
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "support/loudness.h"

using namespace zorva_testing;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zorva-soundstats FILE...\n");
    return 2;
  }
  std::printf("%-28s %2s %7s %7s %7s %9s %9s %7s %7s %4s %6s %6s\n", "file", "ch", "s", "peak", "truepk", "first",
              "last", "rms", "LUFS", "clip", "step", "onset");
  int status = 0;
  for (int a = 1; a < argc; ++a) {
    SF_INFO info{};
    SNDFILE* f = sf_open(argv[a], SFM_READ, &info);
    if (f == nullptr) {
      std::fprintf(stderr, "%s: %s\n", argv[a], sf_strerror(nullptr));
      status = 1;
      continue;
    }
    sf_command(f, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_FALSE);
    std::vector<float> all(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    const std::size_t frames = std::size_t(info.frames), chs = std::size_t(info.channels);
    std::vector<std::vector<float>> ch(chs, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
      for (std::size_t c = 0; c < chs; ++c) ch[c][i] = all[i * chs + c];
    double peak = 0, truePeak = 0, sumSq = 0, step = 0, first = 0, last = 0;
    std::size_t clipped = 0;
    std::vector<const std::vector<float>*> list;
    for (const std::vector<float>& x : ch) {
      list.push_back(&x);
      for (std::size_t i = 0; i < x.size(); ++i) {
        peak = std::max(peak, double(std::fabs(x[i])));
        sumSq += double(x[i]) * x[i];
        if (i > 0) step = std::max(step, double(std::fabs(x[i] - x[i - 1])));
      }
      if (!x.empty()) {
        if (std::fabs(x.front()) > std::fabs(first)) first = x.front();
        if (std::fabs(x.back()) > std::fabs(last)) last = x.back();
      }
      truePeak = std::max(truePeak, TruePeak(x));
      clipped += ClippedSamples(x);
    }
    const double rms = std::sqrt(sumSq / std::max<double>(1.0, double(all.size())));
    std::size_t onset = 0;
    while (onset < all.size() && std::fabs(all[onset]) < 0.01 * peak) ++onset;
    const char* name = argv[a];
    for (const char* p = argv[a]; *p; ++p)
      if (*p == '/' && p[1] != '\0') name = p + 1;
    std::printf("%-28s %2zu %7.2f %7.2f %7.2f %9.5f %9.5f %7.2f %7.2f %4zu %6.4f %6.2f\n", name, chs,
                double(frames) / info.samplerate, ToDb(peak), ToDb(truePeak), first, last, ToDb(rms),
                IntegratedLoudness(list, info.samplerate), clipped, step,
                double(onset / chs) * 1000.0 / info.samplerate);
  }
  return status;
}
