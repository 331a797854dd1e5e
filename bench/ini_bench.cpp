// Opening the INI file and reading the table from it, the way a match start
// or the high-scores screen does: a fresh store reads and parses the whole
// file. Four cases take turns in one run:
//   table:   the game's own table (six rows), with the file's lock;
//   nolock:  the same file with the lock turned off;
//   mib:     a readable file of exactly 1 MiB (the table and padding lines);
//   huge:    a 50 MB file (the table and 50 MB after it), which is refused
//            as too large without being read.
// The counters carry microseconds per read of each and the ratios
// mib_over_table, huge_over_table and table_over_nolock (the lock's cost).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "ini_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kTable =
    "[High_Scores_Names]\n1=Nova\n2=Ayla\n3=Borin\n\n[High_Scores_Points]\n1=123456\n2=90210\n3=4500\n";

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The table plus comment lines up to size bytes.
std::string Padded(std::size_t size) {
  std::string text = kTable;
  const std::string line = "; " + std::string(77, 'p') + "\n";
  while (text.size() + line.size() <= size) text += line;
  text += std::string(size - text.size(), '\n');
  return text;
}

double ReadOnce(const std::string& path, bool locking, bool expectTable) {
  const auto start = Clock::now();
  zorva::IniStore store(path);
  store.SetLocking(locking);
  const std::string name = store.GetString("High_Scores_Names", "1", "ERROR");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if ((name == "Nova") != expectTable) std::abort();  // the case did not read what it should
  return seconds;
}

void IniReadTable(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "zorva-ini-bench";
  fs::create_directories(dir);
  const std::string table = (dir / "table.txt").string(), mib = (dir / "mib.txt").string(),
                    huge = (dir / "huge.txt").string();
  WriteBytes(table, kTable);
  WriteBytes(mib, Padded(zorva::IniStore::kMaxFile));
  WriteBytes(huge, kTable + std::string(50u << 20, 'x'));

  enum { Table, NoLock, Mib, Huge, Cases };
  double seconds[Cases] = {0, 0, 0, 0};
  long reads = 0;
  for (auto _ : state) {
    seconds[Table] += ReadOnce(table, true, true);
    seconds[NoLock] += ReadOnce(table, false, true);
    seconds[Mib] += ReadOnce(mib, true, true);
    seconds[Huge] += ReadOnce(huge, true, false);
    ++reads;
  }
  auto us = [&](int c) { return seconds[c] / std::max(reads, 1L) * 1e6; };
  state.counters["table_us"] = us(Table);
  state.counters["nolock_us"] = us(NoLock);
  state.counters["mib_us"] = us(Mib);
  state.counters["huge_us"] = us(Huge);
  state.counters["mib_over_table"] = seconds[Mib] / std::max(seconds[Table], 1e-12);
  state.counters["huge_over_table"] = seconds[Huge] / std::max(seconds[Table], 1e-12);
  state.counters["table_over_nolock"] = seconds[Table] / std::max(seconds[NoLock], 1e-12);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

BENCHMARK(IniReadTable)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
