// The main of every gtest program. Under CI=true a skipped test fails
// unless tests/ci-skips.txt allows it, with its reason: a skip there means
// the CI machine lacks something the scripts should have installed, and a
// skip counted as a pass would hide that.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::set<std::string> AllowedSkips(const char* path) {
  std::set<std::string> names;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    if (words >> name && name[0] != '#') names.insert(name);
  }
  return names;
}

class SkipsInCi : public testing::EmptyTestEventListener {
 public:
  explicit SkipsInCi(std::set<std::string> allowed) : allowed_(std::move(allowed)) {}

  void OnTestEnd(const testing::TestInfo& test) override {
    if (!test.result()->Skipped()) return;
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    if (!allowed_.count(name)) refused_.push_back(name);
  }

  const std::vector<std::string>& Refused() const { return refused_; }

 private:
  std::set<std::string> allowed_;
  std::vector<std::string> refused_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* ci = std::getenv("CI");
  SkipsInCi* skips = nullptr;
  if (ci && std::strcmp(ci, "true") == 0) {
    skips = new SkipsInCi(AllowedSkips(ZORVA_CI_SKIPS));
    testing::UnitTest::GetInstance()->listeners().Append(skips);  // owned by gtest
  }
  int status = RUN_ALL_TESTS();
  if (skips)
    for (const std::string& name : skips->Refused()) {
      std::fprintf(stderr, "%s was skipped under CI=true and is not in %s: a failure\n", name.c_str(), ZORVA_CI_SKIPS);
      status = 1;
    }
  return status;
}
