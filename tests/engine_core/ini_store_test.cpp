// The INI store: exact round trips for any text, tolerant reading of bad
// files, and writes that never tear or lose the file. (A full disk, a
// read-only mount and a killed writer: faults/ini_faults_linux_test.cpp.)
#include "ini_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_dir.h"

namespace {

using zorva::IniStore;

// Binary mode keeps line ends and control bytes as given. The stream closes on return, so the
// whole text is in the file before a store opens it.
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
      "tab\tinside", "end\\",
      // Latin-1 text that happens to be valid UTF-8 too, and Latin-1 that is not.
      "Zo\xc3\xab", "\xc3\xa9t\xc3\xa9 ", "\xc2\xa0", "Zo\xeb", "\xff\xfe"};
  {
    // The block ends this store before the file is read again, so the values below can come only
    // from the file and not from memory.
    IniStore store(path);
    int i = 0;
    for (const std::string& v : hostile) EXPECT_TRUE(store.SetString("Values", "k" + std::to_string(i++), v));
    // Hostile names too.
    EXPECT_TRUE(store.SetString("odd]section", "key=with", "v1"));
    // Blanks around a key are dropped when a plain line is read, so a key with blanks of its own
    // comes back only if it is written in a protected form.
    EXPECT_TRUE(store.SetString("[x]", " spaced ", "v2"));
    EXPECT_TRUE(store.SetString("Values", "[looks like section]", "v3"));
    EXPECT_TRUE(store.SetString("Values", ";comment", "v4"));
    EXPECT_TRUE(store.SetString("", "", "nameless"));
  }
  IniStore fresh(path);
  // Counts through the values in the same order as the writing loop, so each value meets its own
  // key again.
  int i = 0;
  for (const std::string& v : hostile) {
    std::string key = "k" + std::to_string(i++);
    // The default differs from every stored value. The empty string in the list therefore has to
    // be really found, not just fall back to an empty default.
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
  // The replaced value keeps its place in the first section. It needs no quotes although it holds
  // =, ; and #: the first = ends the key, and the rest of the line is the value.
  store.SetString("High_Scores_Names", "Name1", "Replaced = 1;#");
  EXPECT_EQ(ReadFile(dir / "Data.txt"),
            "[High_Scores_Names]\nName1=Replaced = 1;#\n\n[High_Scores_Points]\nPoints1=1200\n");
}

TEST(IniStore, LatinTextIsWrittenSoThatItReadsBackAsStored) {
  TestDir dir;
  IniStore store(dir / "Data.txt");
  // The byte EB alone is not valid UTF-8, so a reader leaves it as it is and the plain form is
  // enough.
  store.SetString("s", "latin", "Zo\xeb");       // not UTF-8: plain, as always
  // The bytes C3 AB would be taken for UTF-8 on reading and shrink to the single byte EB. Written
  // as escapes they come back as the two bytes stored.
  store.SetString("s", "both", "Zo\xc3\xab");    // also UTF-8 for "Zo\u00EB": escaped
  EXPECT_EQ(ReadFile(dir / "Data.txt"), "[s]\nlatin=Zo\xeb\nboth=\"Zo\\xC3\\xAB\"\n");
}

// What a text editor makes of the file: a byte-order mark, UTF-8 text,
// stray control bytes.
TEST(IniStore, FilesSavedByAnEditorReadAsTheyShow) {
  // Raw UTF-8 turns into Latin-1 only if the whole value fits: C3 AB becomes EB, but one euro sign
  // leaves all bytes of its value unchanged, as do cut-off and overlong forms. Escapes are never
  // converted. The case with a NUL gives its length, 10, because a plain literal would end at the
  // NUL.
  struct Case {
    const char* what;
    std::string content;
    std::string key, expect;  // "<def>": the default
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF[s]\nk=v\n", "k", "v"},
      {"byte-order mark, CRLF", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "k", "v"},
      {"a second mark is text", "\xEF\xBB\xBF\xEF\xBB\xBF[s]\nk=v\n", "k", "<def>"},
      {"UTF-8 of Latin-1 letters", "[s]\nk=Zo\xC3\xAB\n", "k", "Zo\xEB"},
      {"UTF-8 inside quotes", "[s]\nk=\" Zo\xC3\xAB \"\n", "k", " Zo\xEB "},
      {"UTF-8 of U+0080 and U+00FF", "[s]\nk=\xC2\x80\xC3\xBF\n", "k", "\x80\xFF"},
      {"a character beyond Latin-1 keeps the bytes", "[s]\nk=\xC3\xA9\xE2\x82\xAC\n", "k", "\xC3\xA9\xE2\x82\xAC"},
      {"Latin-1 as stored", "[s]\nk=Zo\xEB\n", "k", "Zo\xEB"},
      {"cut-off sequence", "[s]\nk=Zo\xC3\n", "k", "Zo\xC3"},
      {"overlong form", "[s]\nk=\xC1\xAB\n", "k", "\xC1\xAB"},
      {"escapes give bytes as written", "[s]\nk=\"\\xC3\\xAB\"\n", "k", "\xC3\xAB"},
      {"escapes beside UTF-8", "[s]\nk=\"\xC3\xAB\\xC3\\xAB\"\n", "k", "\xEB\xC3\xAB"},
      {"raw control byte: line ignored", "[s]\nk=a\x01b\nj=ok\n", "k", "<def>"},
      {"the line after it still reads", "[s]\nk=a\x01b\nj=ok\n", "j", "ok"},
      {"NUL in a line", std::string("[s]\nk=a\0b\n", 10), "k", "<def>"},
      {"tabs are blanks", "[s]\n\tk\t=\tv\t\n", "k", "v"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so no file or lock from the case before is left.
    TestDir dir;
    WriteAll(dir / "Data.txt", c.content);
    IniStore store(dir / "Data.txt");
    EXPECT_EQ(store.GetString("s", c.key, "<def>"), c.expect) << c.what;
  }
}

TEST(IniStore, UnreadableFilesReadAsEmptyAndAreLoggedByName) {
  const std::string table = "[s]\nk=v\n";
  std::string noise;
  // Looks random but is the same in every run. The multiplier is odd, so each stretch of 256 bytes
  // holds every byte value once, line ends and NULs included.
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) & 0xFF);
  // The two sizes around the limit differ by one byte: a file of exactly kMaxFile bytes is read,
  // one byte more is refused. The long tail of x in the accepted file is no usable line, but since
  // k=v was read the file does not count as unreadable.
  struct Case {
    const char* what;
    std::string content;
    const char* why;  // null: readable, nothing logged
  } cases[] = {
      {"just over 1 MiB", table + std::string(IniStore::kMaxFile + 1 - table.size(), 'x'), "larger than 1 MiB"},
      {"exactly 1 MiB", table + std::string(IniStore::kMaxFile - table.size(), 'x'), nullptr},
      {"50 MB", table + std::string(50u << 20, 'x'), "larger than 1 MiB"},
      {"only NULs", std::string(1000, '\0'), "no line could be read"},
      {"random bytes", noise, "no line could be read"},
      {"empty", "", nullptr},
      {"only comments and blank lines", "; a comment\n\n   \n# another\n", nullptr},
  };
  for (const Case& c : cases) {
    TestDir dir;
    const std::string path = dir / "Data.txt";
    WriteAll(path, c.content);
    std::vector<std::string> log;
    IniStore store(path, {}, [&](const std::string& l) { log.push_back(l); });
    // Some of the refused files begin with a good table too. They must give the default all the
    // same: a file that is too large is refused whole, not read up to the limit.
    const bool tableThere = c.content.compare(0, table.size(), table) == 0;
    EXPECT_EQ(store.GetString("s", "k", "<def>"), tableThere && !c.why ? "v" : "<def>") << c.what;
    if (c.why) {
      // Exactly one line, naming the file and the cause. Files with nothing in them but comments
      // or blank lines are normal and log nothing.
      ASSERT_EQ(log.size(), 1u) << c.what;
      EXPECT_EQ(log[0], "INI file " + path + " is unreadable (" + c.why + ")") << c.what;
    } else {
      EXPECT_TRUE(log.empty()) << c.what << ": " << (log.empty() ? "" : log[0]);
    }
  }
  TestDir dir;
  std::vector<std::string> log;
  // A folder in the file's place is reported like an unreadable file, and the caller still gets
  // the default.
  IniStore isDir(dir.path(), {}, [&](const std::string& l) { log.push_back(l); });
  EXPECT_EQ(isDir.GetString("s", "k", "d"), "d");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "INI file " + dir.path().string() + " is unreadable (not a regular file)");
}

TEST(IniStore, ABatchHoldsTheLockFromItsFirstCallToItsEnd) {
  TestDir dir;
  const std::string path = dir / "Data.txt";
  IniStore store(path);
  // A second lock object on the same lock file stands in for another program. A wait of 0 makes it
  // answer at once, and it has to let go after each success or the store itself would be kept
  // waiting.
  zorva::platform::FileLock probe;
  using Result = zorva::platform::FileLock::Result;
  store.SetString("s", "k", "v");
  EXPECT_EQ(probe.Lock(path + ".lock", 0), Result::Locked) << "a single call lets go at once";
  probe.Unlock();
  store.BeginBatch();
  EXPECT_EQ(probe.Lock(path + ".lock", 0), Result::Locked) << "no call yet, no lock";
  probe.Unlock();
  // This first call in the batch only reads, yet it takes the lock, so nobody can change the file
  // between this read and the write that ends the batch.
  EXPECT_EQ(store.GetString("s", "k", ""), "v");
  EXPECT_EQ(probe.Lock(path + ".lock", 0), Result::Busy);
  store.SetString("s", "k", "w");
  // Waiting does not help either: the lock stays with the batch between its calls.
  EXPECT_EQ(probe.Lock(path + ".lock", 50), Result::Busy);
  EXPECT_TRUE(store.EndBatch());
  EXPECT_EQ(probe.Lock(path + ".lock", 0), Result::Locked);
  probe.Unlock();
  EXPECT_TRUE(std::filesystem::exists(path + ".lock")) << "the lock file stays";
  EXPECT_EQ(IniStore(path).GetString("s", "k", ""), "w");
}

TEST(IniStore, ALockHeldTooLongIsLoggedAndTheStoreGoesOn) {
  TestDir dir;
  const std::string path = dir / "Data.txt";
  zorva::platform::FileLock other;
  // Held until the test ends, so the store below can never get it.
  ASSERT_EQ(other.Lock(path + ".lock", 0), zorva::platform::FileLock::Result::Locked);
  std::vector<std::string> log;
  IniStore store(path, {}, [&](const std::string& l) { log.push_back(l); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(store.SetString("s", "k", "v"));
  const auto waited = std::chrono::steady_clock::now() - start;
  // Only the lower bound is checked, since a busy machine may take longer. The steady clock is not
  // moved by changes to the system time.
  EXPECT_GE(waited, std::chrono::milliseconds(IniStore::kLockWaitMs));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "INI file " + path + ": its lock was held elsewhere for 2 s; going on without it");
  EXPECT_EQ(IniStore(path).GetString("s", "k", ""), "v") << "written without the lock";
}

TEST(IniStore, ABatchIsOneWrite) {
  TestDir dir;
  IniStore store(dir / "Data.txt");
  store.SetString("S", "a", "old");
  store.BeginBatch();
  store.SetString("S", "a", "new");
  store.SetInt("S", "b", 7);
  // Inside a batch the store answers from memory, so its own reads and the file on disk differ
  // until EndBatch writes both changes together.
  EXPECT_EQ(store.GetString("S", "a", ""), "new");  // read back from memory
  EXPECT_EQ(ReadFile(dir / "Data.txt"), "[S]\na=old\n") << "nothing written inside the batch";
  EXPECT_TRUE(store.EndBatch());
  EXPECT_EQ(ReadFile(dir / "Data.txt"), "[S]\na=new\nb=7\n");
}

TEST(IniStore, BadContentGivesDefaults) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) & 0xFF);
  // A bad line costs only itself: the line after an overlong one still reads. A broken section
  // header, though, hides the keys below it, so they do not land in the wrong section. For a
  // repeated key the first line wins, while a repeated section adds its keys to the first.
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
    // Shows that GetInt falls back to its default for text that is there but is no number, just as
    // for a missing key.
    EXPECT_EQ(store.GetInt("s", c.key, -7), -7) << c.what;  // none of these is a number
  }
  TestDir dir;
  // Not even the folder exists, and no log function is passed: reading must still quietly give the
  // default.
  IniStore missing(dir / "no/such/Data.txt");
  EXPECT_EQ(missing.GetString("s", "k", "d"), "d");
  IniStore isDir(dir.path());
  EXPECT_EQ(isDir.GetString("s", "k", "d"), "d");
}

TEST(IniStore, IntsAreDecimalWithin32Bits) {
  // Blanks around the number and a sign are accepted, blanks inside it are not. The limits are
  // tested on both sides: 2147483647 is read, 2147483648 is refused and not wrapped or cut to the
  // limit.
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
    // Stored as text and read as a number by a second store, so the same rules are checked through
    // the file too. The default -99 is none of the values in the table.
    store.SetString("s", "k", c.text);
    EXPECT_EQ(IniStore(dir / "Data.txt").GetInt("s", "k", -99), c.ok ? c.value : -99) << c.text;
  }
}

TEST(IniStore, ChangesByAnotherWriterAreSeen) {
  TestDir dir;
  // Both stores are open before anything is written, so b can know the values only by looking at
  // the file again at each read.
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
  // The path leads through an ordinary file, so its folder can never be created, whatever rights
  // the test runs with.
  IniStore store(dir / "plain-file/Info/Data.txt", {}, [&](const std::string& l) { log.push_back(l); });
  EXPECT_FALSE(store.SetString("s", "k", "v"));
  EXPECT_FALSE(store.SetString("s", "k", "w"));
  EXPECT_FALSE(store.SetInt("s", "n", 3));
  EXPECT_EQ(log.size(), 1u);  // one cause, one line
  // The failed writes still count in memory: the store returns the latest value for as long as it
  // lives, although nothing reached the disk.
  EXPECT_EQ(store.GetString("s", "k", ""), "w");
  EXPECT_EQ(store.GetInt("s", "n", 0), 3);
}

}  // namespace
