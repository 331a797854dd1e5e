// The resource script parser: every kind and key, and how errors are
// reported and recovered from.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <fstream>
#include <sstream>

#include "resource_script.h"
#include "support/read_file.h"
#include "script_dump.h"

namespace {

// Hands script text to `ResourceScript::Parse` and checks what comes back: one map of blocks per
// kind, keyed by name, and a list of error messages. The second argument of `Parse` is not opened
// as a file here; it is the name put in front of each message, as in `s.txt:5:`. Parsing never
// stops at a fault, so the tests look at the errors and at the surviving blocks of the same
// result. Where two spellings of a script must mean the same, both are parsed and their
// `scriptdump::Dump` texts compared. This script is used twice: for the value checks, and as a
// sample for the line-end test.
const char* const kEveryKind = R"(# A comment runs to the end of the line; so does one starting with ';'.
Texture sprites
{
  filename = Info\sprites.png   ; its own comment
  resgroup = 1
}

Sprite paddle
{
  texture = sprites          # a Texture of this script
  rect = 0, 0, 16, 96
  hotspot = 8, 48
  color = 80FF0000
  blend = additive
  resgroup = 2
}
Sprite particle {
  texture = sprites
}

Font Planet_Kosmos
{
  filename = Info\fonts\kosmos.otf
  size = 40
  color = FFFFFF00
  tracking = 1.5
}

Sound Begin
{
  filename = Info\sfx\begin.ogg
  resgroup = 1
}

Stream bgMusic_Pong
{
  filename = Info/music/pong.ogg
}

Particle Explode
{
  sprite = particle
  emission = 400
  lifetime = 0.1
  particlelife = 0.4, 0.8
  direction = 0.5
  spread = 6.2832
  relative = true
  speed = 100, 200
  gravity = -1, 2
  radialaccel = 3, 4
  tangentialaccel = 5, 6
  size = 1.0, 0.2, 0.1
  spin = 7, 8, 0.5
  colorstart = FF804020
  colorend = 00FFFFFF
  colorvar = 0.25
  alphavar = 0.75
  blend = alpha
  resgroup = 1
}
Sound paddle
{
  filename = Info\sfx\paddle.wav
}
)";

// The expectations follow `kEveryKind` block by block, so a change to that script needs the
// matching change here. `at()` throws on a missing name, which ends the test as a failure when a
// block was dropped.
TEST(ResourceScriptParse, ReadsEveryKindAndKey) {
  const ResourceScript s = ResourceScript::Parse(kEveryKind, "res.txt");
  // GoogleTest evaluates what is streamed after `<<` only when the check fails, so `front()` is
  // not called on an empty list.
  EXPECT_TRUE(s.errors.empty()) << s.errors.front();

  ASSERT_EQ(s.textures.count("sprites"), 1u);
  EXPECT_EQ(s.textures.at("sprites").filename, "Info\\sprites.png");
  EXPECT_EQ(s.textures.at("sprites").group, 1);
  EXPECT_EQ(s.textures.at("sprites").line, 2);

  const auto& p = s.sprites.at("paddle");
  EXPECT_EQ(p.texture, "sprites");
  EXPECT_TRUE(p.hasRect);
  // Copying the four floats into vectors compares them in one check and prints them all on a
  // mismatch. Exact equality is fine, since small whole numbers have exact float values.
  EXPECT_EQ((std::vector<float>{p.rect[0], p.rect[1], p.rect[2], p.rect[3]}), (std::vector<float>{0, 0, 16, 96}));
  EXPECT_EQ(p.hotX, 8);
  EXPECT_EQ(p.hotY, 48);
  EXPECT_EQ(p.color, 0x80FF0000u);
  // `additive` changes just the alpha part of the blend mode; colours are still multiplied. The
  // word `alpha` gives `BLEND_DEFAULT`, as the particle below shows.
  EXPECT_EQ(p.blend, BLEND_COLORMUL | BLEND_ALPHAADD);
  EXPECT_EQ(p.group, 2);
  // This block gives nothing but its texture, so the values below are the ones the parser fills
  // in: opaque white, default blending, hot spot at 0, group 0 and no rectangle.
  const auto& q = s.sprites.at("particle");  // defaults
  EXPECT_FALSE(q.hasRect);
  EXPECT_EQ(q.color, 0xFFFFFFFFu);
  EXPECT_EQ(q.blend, BLEND_DEFAULT);
  EXPECT_EQ(q.hotX, 0);
  EXPECT_EQ(q.group, 0);

  const auto& f = s.fonts.at("Planet_Kosmos");
  EXPECT_EQ(f.filename, "Info\\fonts\\kosmos.otf");
  EXPECT_EQ(f.size, 40);
  EXPECT_EQ(f.color, 0xFFFFFF00u);
  EXPECT_FLOAT_EQ(f.tracking, 1.5f);

  EXPECT_EQ(s.sounds.at("Begin").filename, "Info\\sfx\\begin.ogg");
  EXPECT_EQ(s.sounds.at("Begin").group, 1);
  EXPECT_EQ(s.sounds.at("paddle").filename, "Info\\sfx\\paddle.wav");  // a name may serve two kinds
  EXPECT_EQ(s.streams.at("bgMusic_Pong").filename, "Info/music/pong.ogg");

  const auto& e = s.particles.at("Explode");
  const hgeParticleSystemInfo& i = e.info;
  EXPECT_EQ(e.sprite, "particle");
  // Parsing keeps the sprite as a name in `e.sprite` and leaves the engine's pointer null. Code
  // that uses `info` has to set the pointer itself.
  EXPECT_EQ(i.sprite, nullptr);
  EXPECT_EQ(i.nEmission, 400);
  EXPECT_FLOAT_EQ(i.fLifetime, 0.1f);
  EXPECT_FLOAT_EQ(i.fParticleLifeMin, 0.4f);
  EXPECT_FLOAT_EQ(i.fParticleLifeMax, 0.8f);
  EXPECT_FLOAT_EQ(i.fDirection, 0.5f);
  EXPECT_FLOAT_EQ(i.fSpread, 6.2832f);
  EXPECT_TRUE(i.bRelative);
  EXPECT_EQ((std::vector<float>{i.fSpeedMin, i.fSpeedMax, i.fGravityMin, i.fGravityMax, i.fRadialAccelMin,
                                i.fRadialAccelMax, i.fTangentialAccelMin, i.fTangentialAccelMax}),
            (std::vector<float>{100, 200, -1, 2, 3, 4, 5, 6}));
  // Unlike `EXPECT_FLOAT_EQ`, which allows a few units in the last place, this is an exact
  // comparison. The parser must therefore turn `0.2` and `0.1` into the very floats the compiler
  // makes of `0.2f` and `0.1f`.
  EXPECT_EQ((std::vector<float>{i.fSizeStart, i.fSizeEnd, i.fSizeVar, i.fSpinStart, i.fSpinEnd, i.fSpinVar}),
            (std::vector<float>{1.0f, 0.2f, 0.1f, 7, 8, 0.5f}));
  // `GetHWColor` packs the colour back into AARRGGBB, so a swapped channel would show: FF804020
  // has four different bytes. The end colour has an alpha of zero, which must not be taken for a
  // missing value.
  EXPECT_EQ(i.colColorStart.GetHWColor(), 0xFF804020u);
  EXPECT_EQ(i.colColorEnd.GetHWColor(), 0x00FFFFFFu);
  EXPECT_FLOAT_EQ(i.fColorVar, 0.25f);
  EXPECT_FLOAT_EQ(i.fAlphaVar, 0.75f);
  EXPECT_EQ(i.blend, BLEND_DEFAULT);
  EXPECT_EQ(e.group, 1);

  for (const char* kind : {"Texture", "Sprite", "Font", "Sound", "Stream", "Particle"}) {
    EXPECT_FALSE(s.Has(kind, "nothing")) << kind;
  }
  // Names are looked up within one kind: `paddle` is both a Sprite and a Sound, yet neither a
  // Stream nor a Texture. The kind itself is case-sensitive, so `sprite` finds nothing.
  EXPECT_TRUE(s.Has("Sprite", "paddle"));
  EXPECT_TRUE(s.Has("Sound", "paddle"));
  EXPECT_FALSE(s.Has("Stream", "paddle"));
  EXPECT_FALSE(s.Has("Texture", "paddle"));
  EXPECT_FALSE(s.Has("sprite", "paddle"));
}

// Each case: a script with one fault between two good blocks. The fault's
// block is skipped with one error naming its line; the good blocks load.
TEST(ResourceScriptParse, AnErrorSkipsItsBlockAndTheRestLoads) {
  struct Case {
    const char* what;
    std::string middle;  // starts on line 5
    std::string error;   // the whole message, or its start when it ends with '*'
  } cases[] = {
      {"unknown kind", "Picture x\n{\n  filename = a.png\n}\n",
       "s.txt:5: Picture \"x\" skipped: expected a resource kind (Texture, Sprite, Font, Sound, Stream, Particle), "
       "found 'Picture'"},
      {"unknown key", "Texture x\n{\n  filename = a.png\n  colour = FF000000\n}\n",
       "s.txt:8: Texture \"x\" skipped: expected a key of Texture (filename, resgroup), found 'colour'"},
      {"missing open brace", "Texture x\n  filename = a.png\n}\n",
       "s.txt:6: Texture \"x\" skipped: expected '{', found 'filename = a.png'"},
      {"missing close brace", "Texture x\n{\n  filename = a.png\n",
       "s.txt:8: Texture \"x\" skipped: expected '}' to close it (opened on line 5)"},
      {"bad number", "Texture x\n{\n  filename = a.png\n  resgroup = one\n}\n",
       "s.txt:8: Texture \"x\" skipped: expected a whole number for resgroup, found 'one'"},
      {"number with junk", "Sprite x\n{\n  texture = t\n  rect = 0, 0, 16px, 9\n}\n",
       "s.txt:8: Sprite \"x\" skipped: expected four numbers: x, y, width, height for rect, found '0, 0, 16px, 9'"},
      {"too few numbers", "Sprite x\n{\n  texture = t\n  hotspot = 3\n}\n",
       "s.txt:8: Sprite \"x\" skipped: expected two numbers: x, y for hotspot, found '3'"},
      {"bad colour", "Sprite x\n{\n  texture = t\n  color = FFGG0000\n}\n",
       "s.txt:8: Sprite \"x\" skipped: expected a hex colour AARRGGBB for color, found 'FFGG0000'"},
      {"bad blend", "Sprite x\n{\n  texture = t\n  blend = multiply\n}\n",
       "s.txt:8: Sprite \"x\" skipped: expected alpha or additive for blend, found 'multiply'"},
      {"bad bool", "Particle x\n{\n  sprite = s\n  relative = yes\n}\n",
       "s.txt:8: Particle \"x\" skipped: expected true or false for relative, found 'yes'"},
      {"required key", "Texture x\n{\n  resgroup = 1\n}\n", "s.txt:5: Texture \"x\" skipped: expected the key filename"},
      {"empty file name", "Texture x\n{\n  filename =\n}\n",
       "s.txt:7: Texture \"x\" skipped: expected a file name for filename, found ''"},
      {"bad name", "Texture my-name\n{\n  filename = a.png\n}\n",
       "s.txt:5: Texture \"my-name\" skipped: expected a name of letters, digits and _"},
      {"duplicate name", "Texture first\n{\n  filename = b.png\n}\n",
       "s.txt:5: Texture \"first\" skipped: expected a new Texture name: first is already defined on line 1"},
      {"no key = value", "Texture x\n{\n  filename a.png\n}\n",
       "s.txt:7: Texture \"x\" skipped: expected key = value, found 'filename a.png'"},
      {"font size", "Font x\n{\n  filename = f.ttf\n  size = 0\n}\n",
       "s.txt:5: Font \"x\" skipped: expected a size of 1 to 256"},
      {"huge font size", "Font x\n{\n  filename = f.ttf\n  size = 8000\n}\n",
       "s.txt:5: Font \"x\" skipped: expected a size of 1 to 256"},
      {"negative emission", "Particle x\n{\n  sprite = s\n  emission = -1\n}\n",
       "s.txt:5: Particle \"x\" skipped: expected an emission of 0 to 100000 particles per second"},
      {"huge emission", "Particle x\n{\n  sprite = s\n  emission = 2000000000\n}\n",
       "s.txt:5: Particle \"x\" skipped: expected an emission of 0 to 100000 particles per second"},
      // A NUL would cut the name where the file is opened; it is shown, not hidden.
      {"NUL in a file name", std::string("Texture x\n{\n  filename = a.png\0.bmp\n}\n", 37),
       "s.txt:7: Texture \"x\" skipped: expected a value without NUL bytes for filename, found 'a.png\\x00.bmp'"},
      {"comment glued to a number", "Texture x\n{\n  filename = a.png\n  resgroup = 1;2\n}\n",
       "s.txt:8: Texture \"x\" skipped: expected a whole number for resgroup, found '1;2'"},
      {"one-line block, bad value", "Sprite x { texture = t rect = 1, 2 }\n",
       "s.txt:5: Sprite \"x\" skipped: expected four numbers: x, y, width, height for rect, found '1, 2'"},
      {"one-line block, unclosed", "Sprite x { texture = t\n",
       "s.txt:6: Sprite \"x\" skipped: expected '}' to close it (opened on line 5)"},
      // A byte-order mark inside the file (two files pasted together) is shown.
      {"byte-order mark inside", "\xEF\xBB\xBFTexture x\n{\n  filename = a.png\n}\n",
       "s.txt:5: \\uFEFFTexture \"x\" skipped: expected a resource kind (Texture, Sprite, Font, Sound, Stream, "
       "Particle), found '\\uFEFFTexture'"},
      // A block that only names a sprite this script lacks still loads.
      {"dangling sprite", "Particle x\n{\n  sprite = ghost\n}\n",
       "s.txt:5: expected a Sprite of this script for Particle x, found 'ghost'*"},
  };
  // The cases are independent, since each one builds and parses a script of its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "Texture first\n{\n  filename = a.png\n}\n" + c.middle +
                             "Texture last\n{\n  filename = z.png\n}\n";
    const ResourceScript s = ResourceScript::Parse(text, "s.txt");
    // An assertion, not an expectation, because `errors[0]` is read next. It also proves that one
    // fault does not set off further errors while the parser looks for the next block.
    ASSERT_EQ(s.errors.size(), 1u);
    if (c.error.back() == '*') {
      // The star is dropped and the message cut to the same length before comparing. An expected
      // `abc*` is four characters long, so the first three characters of the message are compared
      // with `abc`.
      EXPECT_EQ(s.errors[0].substr(0, c.error.size() - 1), c.error.substr(0, c.error.size() - 1));
    } else {
      EXPECT_EQ(s.errors[0], c.error);
    }
    // In the duplicate-name case this shows that the earlier block wins: `first` keeps `a.png` and
    // does not take `b.png`.
    EXPECT_EQ(s.textures.at("first").filename, "a.png");
    EXPECT_EQ(s.textures.at("last").filename, "z.png");
    EXPECT_EQ(s.textures.count("x"), 0u);
    EXPECT_EQ(s.sprites.count("x"), 0u);
    EXPECT_EQ(s.fonts.count("x"), 0u);
    // The star has a second meaning: its case reports an error but keeps the block. A new case
    // ending in `*` must therefore load a Particle named `x`, or this check fails.
    EXPECT_EQ(s.particles.count("x"), c.error.back() == '*' ? 1u : 0u);
  }
}

// `size` is not a key of Texture, so the first block is dropped. Its name must not stay reserved:
// a second error here would mean that the later `a` was taken for a duplicate.
TEST(ResourceScriptParse, ANameFreedByASkippedBlockCanBeUsedAgain) {
  const ResourceScript s = ResourceScript::Parse(
      "Texture a\n{\n  filename = x.png\n  size = 3\n}\nTexture a\n{\n  filename = y.png\n}\n", "s.txt");
  ASSERT_EQ(s.errors.size(), 1u);
  EXPECT_EQ(s.textures.at("a").filename, "y.png");
}

// Replaces each match from left to right and resumes the search after the inserted text. That
// matters when `to` contains `from`: turning `\n` into `\r\n` in `a\nb` matches at 1 and goes on
// from 3, past the new `\n`; resuming at 2 would find it again and never end. `from` must not be
// empty.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// The game's own script, and the test's, as saved by other editors: a
// byte-order mark, CRLF or lone CR line ends. Each loads exactly as the
// script saved with LF does, every block and value, line numbers too.
TEST(ResourceScriptParse, LineEndsAndAByteOrderMarkChangeNothing) {
  const std::optional<std::string> game = zorva_testing::ReadFileIfAny(std::string(ZORVA_BUILD_DIR) + "/Info/resources.txt");
  // Must stop the test on failure, as the optional is dereferenced in the loop below.
  ASSERT_TRUE(game) << "the build's Info/resources.txt";
  for (const std::string& lf : {*game, std::string(kEveryKind)}) {
    const ResourceScript plain = ResourceScript::Parse(lf, "s.txt");
    ASSERT_TRUE(plain.errors.empty()) << plain.errors.front();
    // Keeps the comparison from passing on nothing, since two empty parses have equal dumps.
    // `kEveryKind` has one texture, two sprites and one particle, which makes 4.
    ASSERT_GE(plain.textures.size() + plain.sprites.size() + plain.particles.size(), 3u);
    const std::string bom = "\xEF\xBB\xBF";
    // The variants are made from the LF text, so they differ from `plain` in line ends and the
    // leading mark alone.
    for (const std::string& other : {bom + Replace(lf, "\n", "\r\n"), Replace(lf, "\n", "\r\n"), Replace(lf, "\n", "\r"),
                                     bom + Replace(lf, "\n", "\r"), bom + lf}) {
      const ResourceScript s = ResourceScript::Parse(other, "s.txt");
      // Comparing with an empty vector, rather than asking `empty()`, makes a failure print the
      // messages.
      EXPECT_EQ(s.errors, std::vector<std::string>{});
      EXPECT_EQ(scriptdump::Dump(s), scriptdump::Dump(plain));
    }
  }
}

// Braces on the name's line, blocks on one line, keys glued to their
// values, comments, and '#' or ';' inside a value: each text loads the same
// two blocks with the same values.
TEST(ResourceScriptParse, BlocksMayBeWrittenInManyLayouts) {
  // In `#1.png` and `a;b` the comment signs stand inside a word and belong to the value; in the
  // layouts below, a sign after a space starts a comment.
  const std::string canonical =
      "Texture bg\n{\n  filename = Info\\#1.png\n  resgroup = 1\n}\n"
      "Sprite s\n{\n  texture = a;b\n  rect = 0, 0, 8, 8\n}\n";
  const ResourceScript expected = ResourceScript::Parse(canonical, "s.txt");
  // No Texture named `a;b` exists, yet no error is expected: a sprite's texture name is not
  // checked by the parser, whereas a particle's sprite name is.
  ASSERT_TRUE(expected.errors.empty()) << expected.errors.front();
  EXPECT_EQ(expected.textures.at("bg").filename, "Info\\#1.png");
  EXPECT_EQ(expected.textures.at("bg").group, 1);
  EXPECT_EQ(expected.sprites.at("s").texture, "a;b");
  EXPECT_EQ(expected.sprites.at("s").rect[2], 8);
  // On a shared line a value ends where the next `key =` or the closing brace begins. In `texture
  // = a;b rect = 0, 0, 8, 8 }` the texture is `a;b` and the brace is not part of the rectangle.
  const char* const layouts[] = {
      "Texture bg {\n  filename = Info\\#1.png\n  resgroup = 1\n}\nSprite s {\n  texture = a;b\n  rect = 0, 0, 8, 8\n}\n",
      "Texture bg { filename = Info\\#1.png resgroup = 1 }\nSprite s { texture = a;b rect = 0, 0, 8, 8 }\n",
      "Texture bg{filename=Info\\#1.png resgroup=1}\nSprite s{texture=a;b rect=0,0,8,8}\n",
      "Texture bg\n{ filename = Info\\#1.png\n  resgroup = 1 }\nSprite s\n{ texture = a;b\n  rect = 0, 0, 8, 8 }\n",
      "Texture bg { filename = Info\\#1.png   # the arena\n  resgroup = 1 ; the match's group\n}  # end\n"
      "Sprite s { texture = a;b ; its texture\n rect = 0, 0, 8, 8 } ; done\n",
      "Texture bg {\n  filename = Info\\#1.png\n  resgroup = 1\n} Sprite s {\n  texture = a;b\n  rect = 0, 0, 8, 8 }\n",
  };
  for (const char* text : layouts) {
    SCOPED_TRACE(text);
    const ResourceScript s = ResourceScript::Parse(text, "s.txt");
    EXPECT_EQ(s.errors, std::vector<std::string>{});
    EXPECT_EQ(scriptdump::Dump(s, false), scriptdump::Dump(expected, false));
  }
}

// Past a few hundred errors the rest are counted in one line; the script's
// good blocks still load.
TEST(ResourceScriptParse, ThousandsOfErrorsAreCountedNotListed) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "}\n";
  text += "Texture ok { filename = a.png }\nTexture bad { size = 2 }\n";
  const ResourceScript s = ResourceScript::Parse(text, "s.txt");
  // 200 messages are listed and one line sums up the rest: 1001 errors less 200 leaves the 801 it
  // names. That line carries the number of the first error left out, 201.
  ASSERT_EQ(s.errors.size(), 201u);
  EXPECT_EQ(s.errors[0], "s.txt:1: expected a block header 'Kind Name', found '}'");
  EXPECT_EQ(s.errors[199], "s.txt:200: expected a block header 'Kind Name', found '}'");
  EXPECT_EQ(s.errors[200], "s.txt:201: 801 more errors (lines 201 to 1002) not listed");
  // This block comes long after the list is full, so reaching the limit must stop the listing, not
  // the parsing.
  EXPECT_EQ(s.textures.at("ok").filename, "a.png");
  // A short list has no count.
  EXPECT_EQ(ResourceScript::Parse("}\n}\n", "s.txt").errors.size(), 2u);
}

TEST(ResourceScriptParse, EmptyAndCommentOnlyScriptsHaveNothing) {
  // The last texts hold a lone byte-order mark and a mix of CR and CRLF; neither may be taken for
  // a block header.
  for (const char* text : {"", "\n\n", "# nothing\n; at all\n", "   \t  \r\n", "\xEF\xBB\xBF", "\r\r\n\r"}) {
    const ResourceScript s = ResourceScript::Parse(text, "s.txt");
    EXPECT_TRUE(s.errors.empty());
    EXPECT_TRUE(s.textures.empty() && s.sprites.empty() && s.fonts.empty() && s.sounds.empty() &&
                s.streams.empty() && s.particles.empty());
  }
}

}  // namespace
