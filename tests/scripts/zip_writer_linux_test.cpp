// The zip writer of the Windows zip and the web page's (packaging/make-zip.py):
// two builds of the same files give the same bytes, whatever order the files
// were made in, their times, their permissions or the time zone; the entries
// carry SOURCE_DATE_EPOCH. The Windows zip holds its folder; the web zip only
// what the folder holds (--contents).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Root() { return (fs::path(ZORVA_TEST_DATA_DIR) / "../..").lexically_normal().string(); }

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

std::string Pack(const std::string& folder, const std::string& zip, const std::string& env,
                 const std::string& flags = "") {
  int status = -1;
  std::string out = RunCommand(env + " /usr/bin/python3 '" + Root() + "/packaging/make-zip.py' " + flags + " '" + zip +
                                   "' '" + folder + "' '" + Root() + "' 2>&1",
                               &status);
  EXPECT_EQ(status, 0) << out;
  std::ifstream in(zip, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The same files, made in the given order, with the given permissions and
// file times.
void MakeTree(const std::string& top, const std::vector<std::string>& order, fs::perms mode, int age_hours) {
  for (const std::string& rel : order) {
    fs::path p = fs::path(top) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "contents of " << rel << "\n";
    fs::permissions(p, mode);
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(age_hours));
  }
}

TEST(ZipWriter, SameFilesGiveTheSameBytesInSortedOrderAtTheSourceTime) {
  zorva_testing::ScratchDir dir;
  const std::vector<std::string> files = {"ZORVA/zorva.exe", "ZORVA/Info/b.png", "ZORVA/Info/a.ogg",
                                          "ZORVA/Info/fonts/x.ttf", "ZORVA/README.txt"};
  MakeTree(dir / "one", files, fs::perms::owner_read | fs::perms::owner_write, 1);
  MakeTree(dir / "two", {files.rbegin(), files.rend()}, fs::perms(0755), 50);

  const std::string env = "SOURCE_DATE_EPOCH=1700000000";
  std::string one = Pack(dir / "one/ZORVA", dir / "one.zip", env + " TZ=UTC");
  std::string two = Pack(dir / "two/ZORVA", dir / "two.zip", env + " TZ=Pacific/Auckland");
  ASSERT_FALSE(one.empty());
  EXPECT_TRUE(one == two) << "the two zips differ";

  // What a reader sees: folders before their files, sorted, every entry at
  // 2023-11-14 22:13:20 UTC with the same permissions, the files' contents.
  int status = -1;
  std::string listing = RunCommand("/usr/bin/python3 -c 'import sys, zipfile\n"
                            "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                            "  print(i.filename, \"%04d-%02d-%02d %02d:%02d:%02d\" % i.date_time, oct(i.external_attr >> 16))' '" +
                                (dir / "two.zip") + "'",
                            &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(listing,
            "ZORVA/ 2023-11-14 22:13:20 0o40755\n"
            "ZORVA/Info/ 2023-11-14 22:13:20 0o40755\n"
            "ZORVA/Info/a.ogg 2023-11-14 22:13:20 0o100644\n"
            "ZORVA/Info/b.png 2023-11-14 22:13:20 0o100644\n"
            "ZORVA/Info/fonts/ 2023-11-14 22:13:20 0o40755\n"
            "ZORVA/Info/fonts/x.ttf 2023-11-14 22:13:20 0o100644\n"
            "ZORVA/README.txt 2023-11-14 22:13:20 0o100644\n"
            "ZORVA/zorva.exe 2023-11-14 22:13:20 0o100644\n");
  std::string text = RunCommand("/usr/bin/python3 -c 'import sys, zipfile\n"
                         "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(\"ZORVA/Info/fonts/x.ttf\").decode())' '" +
                             (dir / "one.zip") + "'",
                         &status);
  EXPECT_EQ(text, "contents of ZORVA/Info/fonts/x.ttf\n");
}

std::string Listing(const std::string& zip) {
  int status = -1;
  std::string listing = RunCommand("/usr/bin/python3 -c 'import sys, zipfile\n"
                                   "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename)' '" +
                                       zip + "'",
                                   &status);
  EXPECT_EQ(status, 0);
  return listing;
}

// The web page's zip: index.html at the top, where a host looks for it,
// and no entry for the packed folder itself; still the same bytes.
TEST(ZipWriter, ContentsGoAtTheTopInSortedOrder) {
  zorva_testing::ScratchDir dir;
  const std::vector<std::string> files = {"site/zorva.wasm", "site/index.html", "site/licenses/DejaVu.txt",
                                          "site/LICENSE"};
  MakeTree(dir / "one", files, fs::perms(0644), 3);
  MakeTree(dir / "two", {files.rbegin(), files.rend()}, fs::perms(0600), 30);
  const std::string env = "SOURCE_DATE_EPOCH=1700000000";
  std::string one = Pack(dir / "one/site", dir / "one.zip", env + " TZ=UTC", "--contents");
  std::string two = Pack(dir / "two/site", dir / "two.zip", env + " TZ=Asia/Kolkata", "--contents");
  ASSERT_FALSE(one.empty());
  EXPECT_TRUE(one == two) << "the two zips differ";
  EXPECT_EQ(Listing(dir / "one.zip"), "LICENSE\nindex.html\nlicenses/\nlicenses/DejaVu.txt\nzorva.wasm\n");
  // Without the flag the folder goes in by its name, as for Windows.
  Pack(dir / "one/site", dir / "named.zip", env);
  EXPECT_EQ(Listing(dir / "named.zip"),
            "site/\nsite/LICENSE\nsite/index.html\nsite/licenses/\nsite/licenses/DejaVu.txt\nsite/zorva.wasm\n");
}

}  // namespace
