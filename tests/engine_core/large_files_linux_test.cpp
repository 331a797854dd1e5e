// 64-bit file calls on 32-bit systems: every file of the build is compiled
// with _FILE_OFFSET_BITS=64, and the engine's system calls, compiled for
// 32-bit x86 with the build's own command, import only the 64-bit forms
// (stat64, fstat64, open64), never stat, fstat or open, which fail with
// EOVERFLOW on a file whose inode number or size does not fit 32 bits.
// The second needs a compiler for 32-bit x86: Debian's i686 cross compiler
// (g++-i686-linux-gnu, which can stay installed beside the other cross
// compilers), else c++ -m32 (g++-multilib, which conflicts with them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/read_file.h"
#include "support/scratch_dir.h"

namespace {

struct Command {
  std::string file, command;
};

// The "command" and "file" of each entry of compile_commands.json (CMake
// writes one key per line, the command escaped as a JSON string).
std::vector<Command> CompileCommands() {
  std::istringstream in(zorva_testing::ReadFile(std::string(ZORVA_BUILD_DIR) + "/compile_commands.json"));
  std::vector<Command> out;
  std::string line, command;
  auto value = [](const std::string& l) {
    std::size_t a = l.find(": \"") + 3, b = l.rfind('"');
    std::string v = l.substr(a, b - a), plain;
    for (std::size_t i = 0; i < v.size(); ++i) plain += v[i] == '\\' && i + 1 < v.size() ? v[++i] : v[i];
    return plain;
  };
  while (std::getline(in, line)) {
    if (line.find("\"command\": ") != std::string::npos) command = value(line);
    if (line.find("\"file\": ") != std::string::npos) out.push_back({value(line), command});
  }
  return out;
}

std::set<std::string> Undefined(const std::string& object) {
  std::set<std::string> out;
  FILE* pipe = popen(("nm -u '" + object + "'").c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::istringstream words(buffer);
    std::string type, name;
    if (words >> type >> name) out.insert(name.substr(0, name.find('@')));
  }
  pclose(pipe);
  return out;
}

TEST(LargeFiles, EveryFileOfTheBuildIsCompiledWith64BitOffsets) {
  const std::vector<Command> commands = CompileCommands();
  ASSERT_GT(commands.size(), 20u);
  for (const Command& c : commands)
    EXPECT_NE(c.command.find("-D_FILE_OFFSET_BITS=64"), std::string::npos) << c.file;
}

TEST(LargeFiles, TheEnginesFileCallsBuiltFor32BitsAreThe64BitOnes) {
  zorva_testing::ScratchDir dir;
  const std::string probe = dir / "probe.cpp";
  std::string compiler;
  for (const char* candidate : {"i686-linux-gnu-g++", "c++ -m32"})
    if (compiler.empty() && std::system(("echo 'int main() {}' >'" + probe + "' && " + candidate + " '" + probe +
                                         "' -o '" + (dir / "probe") + "' 2>/dev/null")
                                            .c_str()) == 0)
      compiler = candidate;
  if (compiler.empty()) GTEST_SKIP() << "no compiler for 32-bit x86 here (g++-i686-linux-gnu)";
  int checked = 0;
  for (const Command& c : CompileCommands()) {
    if (c.file.size() < 19 || c.file.compare(c.file.size() - 19, 19, "/platform_posix.cpp") != 0) continue;
    // The build's command with the compiler (its first word) and the object
    // replaced.
    std::string command = c.command;
    std::size_t o = command.find(" -o ");
    ASSERT_NE(o, std::string::npos);
    std::size_t end = command.find(' ', o + 4);
    const std::string object = dir / "platform_posix.o";
    command = compiler + command.substr(command.find(' '), o - command.find(' ')) + " -o '" + object + "'" +
              command.substr(end);
    ASSERT_EQ(std::system(("cd '" + std::string(ZORVA_BUILD_DIR) + "' && " + command).c_str()), 0) << command;
    const std::set<std::string> imports = Undefined(object);
    for (const char* call : {"stat64", "fstat64", "open64"}) EXPECT_TRUE(imports.count(call)) << "imports no " << call;
    for (const char* call : {"stat", "fstat", "lstat", "open"}) EXPECT_FALSE(imports.count(call)) << "imports " << call;
    ++checked;
  }
  EXPECT_EQ(checked, 1);
}

}  // namespace
