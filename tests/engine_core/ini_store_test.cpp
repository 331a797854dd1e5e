// The INI store: exact round trips for any text, tolerant reading of bad
// files, and writes that never tear or lose the file.
#include "ini_store.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_dir.h"

namespace {

using zorva::IniStore;

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(IniStore, HostileValuesRoundTripExactly) {
  TestDir dir;
  const std::string path = dir / "Data.txt";
  const std::string hostile[] = {
      "", "=", "==", ";", "#", "[", "]", "[section]", "%s%n%d", "\"", "\"quoted\"", "a\"b", "\\", "\\\\",
      "C:\\path\\file", " lead", "trail ", "  ", "\t", "line1\nline2", "\r\n", "\r", "x=y=z", "\\x41", "\\n",
      "; not a comment", "# nor this", "\x01\x7f\x1b", "caf\xc3\xa9 \xe2\x82\xac", std::string(5000, 'z'),
      "tab\tinside", "end\\"};
  {
    IniStore store(path);
    int i = 0;
    for (const std::string& v : hostile) EXPECT_TRUE(store.SetString("Values", "k" + std::to_string(i++), v));
    // Hostile names too.
    EXPECT_TRUE(store.SetString("odd]section", "key=with", "v1"));
    EXPECT_TRUE(store.SetString("[x]", " spaced ", "v2"));
    EXPECT_TRUE(store.SetString("Values", "[looks like section]", "v3"));
    EXPECT_TRUE(store.SetString("Values", ";comment", "v4"));
    EXPECT_TRUE(store.SetString("", "", "nameless"));
  }
  IniStore fresh(path);
  int i = 0;
  for (const std::string& v : hostile) {
    std::string key = "k" + std::to_string(i++);
    EXPECT_EQ(fresh.GetString("Values", key, "<default>"), v) << key;
  }
  EXPECT_EQ(fresh.GetString("odd]section", "key=with", ""), "v1");
  EXPECT_EQ(fresh.GetString("[x]", " spaced ", ""), "v2");
  EXPECT_EQ(fresh.GetString("Values", "[looks like section]", ""), "v3");
  EXPECT_EQ(fresh.GetString("Values", ";comment", ""), "v4");
  EXPECT_EQ(fresh.GetString("", "", ""), "nameless");
}

TEST(IniStore, OrdinaryValuesArePlainLines) {
  TestDir dir;
  IniStore store(dir / "Data.txt");
  store.SetString("High_Scores_Names", "Name1", "Zorva Ace");
  store.SetInt("High_Scores_Points", "Points1", 1200);
  store.SetString("High_Scores_Names", "Name1", "Replaced = 1;#");
  EXPECT_EQ(ReadAll(dir / "Data.txt"),
            "[High_Scores_Names]\nName1=Replaced = 1;#\n\n[High_Scores_Points]\nPoints1=1200\n");
}

TEST(IniStore, ABatchIsOneWrite) {
  TestDir dir;
  IniStore store(dir / "Data.txt");
  store.SetString("S", "a", "old");
  store.BeginBatch();
  store.SetString("S", "a", "new");
  store.SetInt("S", "b", 7);
  EXPECT_EQ(store.GetString("S", "a", ""), "new");  // read back from memory
  EXPECT_EQ(ReadAll(dir / "Data.txt"), "[S]\na=old\n") << "nothing written inside the batch";
  EXPECT_TRUE(store.EndBatch());
  EXPECT_EQ(ReadAll(dir / "Data.txt"), "[S]\na=new\nb=7\n");
}

TEST(IniStore, BadContentGivesDefaults) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) & 0xFF);
  struct Case {
    const char* what;
    std::string content;
    std::string key;
    std::string expect;  // "<def>" for the default
  } cases[] = {
      {"binary", binary, "k", "<def>"},
      {"overlong line", "[s]\nk=" + std::string(IniStore::kMaxLine + 10, 'x') + "\nj=after\n", "k", "<def>"},
      {"line after overlong", "[s]\nk=" + std::string(IniStore::kMaxLine + 10, 'x') + "\nj=after\n", "j", "after"},
      {"duplicate: first wins", "[s]\nk=first\nk=second\n", "k", "first"},
      {"duplicate section merges", "[s]\na=1\n[t]\nb=2\n[s]\nk=late\n", "k", "late"},
      {"unclosed quote", "[s]\nk=\"abc\n", "k", "<def>"},
      {"unknown escape", "[s]\nk=\"a\\qb\"\n", "k", "<def>"},
      {"text after quote", "[s]\nk=\"a\" b\n", "k", "<def>"},
      {"broken header hides its keys", "[s\nk=v\n", "k", "<def>"},
      {"no equals sign", "[s]\nk\n", "k", "<def>"},
      {"crlf", "[s]\r\nk=v\r\n", "k", "v"},
      {"blanks around", "  [ s ]  \n  k  =  v  \n", "k", "v"},
      {"comment", "[s]\n;k=v\n#k=w\n", "k", "<def>"},
      {"empty file", "", "k", "<def>"},
  };
  for (const Case& c : cases) {
    TestDir dir;
    WriteAll(dir / "Data.txt", c.content);
    IniStore store(dir / "Data.txt");
    std::string def = "<def>";
    EXPECT_EQ(store.GetString("s", c.key, def), c.expect) << c.what;
    EXPECT_EQ(store.GetInt("s", c.key, -7), -7) << c.what;  // none of these is a number
  }
  TestDir dir;
  IniStore missing(dir / "no/such/Data.txt");
  EXPECT_EQ(missing.GetString("s", "k", "d"), "d");
  IniStore isDir(dir.path());
  EXPECT_EQ(isDir.GetString("s", "k", "d"), "d");
}

TEST(IniStore, IntsAreDecimalWithin32Bits) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0}, {"42", true, 42}, {" 42 ", true, 42}, {"+7", true, 7}, {"-15", true, -15},
      {"2147483647", true, INT_MAX}, {"-2147483648", true, INT_MIN}, {"2147483648", false, 0},
      {"-2147483649", false, 0}, {"99999999999999999999", false, 0}, {"0x10", false, 0}, {"12abc", false, 0},
      {"1e3", false, 0}, {"", false, 0}, {"-", false, 0}, {"+", false, 0}, {"1 2", false, 0}, {"٣", false, 0},
  };
  for (const Case& c : cases) {
    int out = 12345;
    EXPECT_EQ(IniStore::ParseInt(c.text, &out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.value) << c.text;
    }
    TestDir dir;
    IniStore store(dir / "Data.txt");
    store.SetString("s", "k", c.text);
    EXPECT_EQ(IniStore(dir / "Data.txt").GetInt("s", "k", -99), c.ok ? c.value : -99) << c.text;
  }
}

TEST(IniStore, ChangesByAnotherWriterAreSeen) {
  TestDir dir;
  IniStore a(dir / "Data.txt"), b(dir / "Data.txt");
  a.SetString("s", "k", "one");
  EXPECT_EQ(b.GetString("s", "k", ""), "one");
  a.SetString("s", "k", "two, a longer value");
  EXPECT_EQ(b.GetString("s", "k", ""), "two, a longer value");
}

TEST(IniStore, UnwritablePlaceFailsQuietlyOnceAndKeepsTheValueForTheRun) {
  TestDir dir;
  WriteAll(dir / "plain-file", "x");
  std::vector<std::string> log;
  IniStore store(dir / "plain-file/Info/Data.txt", {}, [&](const std::string& l) { log.push_back(l); });
  EXPECT_FALSE(store.SetString("s", "k", "v"));
  EXPECT_FALSE(store.SetString("s", "k", "w"));
  EXPECT_FALSE(store.SetInt("s", "n", 3));
  EXPECT_EQ(log.size(), 1u);  // one cause, one line
  EXPECT_EQ(store.GetString("s", "k", ""), "w");
  EXPECT_EQ(store.GetInt("s", "n", 0), 3);
}

}  // namespace
