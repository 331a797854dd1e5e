// The message box drawn where the desktop's cannot open: its text wrapped
// to fit, its layout on the 800 x 600 screen, the events that close it, and
// its picture on SDL's software renderer.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdl/drawn_box.h"
#include "support/scratch_dir.h"

namespace zorva {
namespace {

// SDL_ttf for a test; its boxes go at the test body's end, before TTF_Quit.
class Ttf : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TTF_Init(), 0); }
  void TearDown() override { TTF_Quit(); }
};

// Opens the box's own font at 17, the size a short text is expected to get, so that widths
// measured here are those WrapText works with when it is handed the same font.
class BoxFont : public Ttf {
 protected:
  void SetUp() override {
    Ttf::SetUp();
    font = TTF_OpenFont(BoxFontFile(), 17);
    ASSERT_NE(font, nullptr) << TTF_GetError();
  }
  void TearDown() override {
    // gtest calls TearDown even after SetUp has failed, so the font may still be null here. It has
    // to be closed before the base class calls TTF_Quit.
    if (font) TTF_CloseFont(font);
    Ttf::TearDown();
  }
  int Width(const std::string& s) {
    int w = 0, h = 0;
    TTF_SizeUTF8(font, s.c_str(), &w, &h);
    return w;
  }
  TTF_Font* font = nullptr;
};

// Walks the string by character: the lead byte's high bits give the length, and each following
// byte must look like 10xxxxxx. For "é" (C3 A9), C3 >> 5 is 6, so n is 2. If a line break split
// it, the first line would end in a lone C3 and run past the end, and the next would start with
// A9, which gives n = 0; both return false. Only this structure is checked, not whether the code
// point is a legal one.
bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST_F(BoxFont, WrapsBetweenWordsAndBreaksOnlyWordsWiderThanALine) {
  std::string accents;
  for (int i = 0; i < 60; ++i) accents += "\xC3\xA9";  // é
  const std::string ws(200, 'W');
  struct Case {
    const char* what;
    std::string text;
    int width;
    std::vector<std::string> want;  // empty: only the rules below are checked
  } cases[] = {
      {"fits", "Planet_Kosmos font not located", 588, {"Planet_Kosmos font not located"}},
      {"own line breaks, CRLF, an empty line", "one\r\ntwo\n\nthree", 588, {"one", "two", "", "three"}},
      {"tabs read as spaces, runs of spaces collapse", "a\tb   c", 588, {"a b c"}},
      {"empty text", "", 588, {""}},
      {"between words", "alpha beta gamma delta", std::max(Width("alpha beta"), Width("gamma delta")) + 2,
       {"alpha beta", "gamma delta"}},
      {"a word wider than a line", ws, 120, {}},
      {"two-byte characters", accents, Width("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9") + 1, {}},
  };
  // The limits come from measured widths, not fixed pixels, where the break point matters: the
  // wider of "alpha beta" and "gamma delta" plus 2 lets either pair fit but no third word.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = WrapText(font, c.text, c.width);
    if (!c.want.empty()) {
      EXPECT_EQ(lines, c.want);
    }
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(Width(line), c.width) << line;
      EXPECT_TRUE(ValidUtf8(line)) << line;
      joined += line;
    }
    // Lines are joined without separators, so the comparison with the input holds only for texts
    // without spaces or line breaks, as in the two rows with no expected lines. The 60 accents at
    // about five to a line give some twelve lines, well over the five demanded.
    if (c.want.empty()) {
      EXPECT_GT(lines.size(), 5u);
      EXPECT_EQ(joined, c.text) << "nothing of a broken word is lost";
    }
  }
}

using DrawnBoxLayout = Ttf;
// A screen with no room for a line of text gives up, so the caller falls back
// to stderr, rather than wrapping for ever.
TEST_F(DrawnBoxLayout, NoRoomForTextGivesUp) {
  // No area at all, then too narrow, then too low, so width and height are each tried alone.
  const std::pair<int, int> screens[] = {{0, 0}, {60, 600}, {800, 30}};
  for (auto [w, h] : screens) {
    DrawnBox box("ERROR", "Planet_Kosmos font not located");
    EXPECT_FALSE(box.Layout(w, h)) << w << " x " << h;
  }
}

// The box reads the font file it is given when it is laid out; one that
// cannot be read or is no font gives no box (the caller falls back to
// stderr), and says which file it was.
TEST_F(DrawnBoxLayout, DrawnWithTheFontFileReadAtRunTime) {
  zorva_testing::ScratchDir dir("zorva-box-font");
  std::filesystem::copy_file(BoxFontFile(), dir / "copy.ttf");
  // The unnamed stream creates the file and closes it at once, leaving it with no bytes.
  std::ofstream(dir / "empty.ttf");
  std::ofstream(dir / "text.ttf") << "This is a README, not a font.\n";
  std::filesystem::create_directory(dir / "folder.ttf");
  {
    // The inner block closes this stream, and so flushes it, before a box tries to read the file.
    // Both streams are binary so that the font's bytes pass unchanged.
    std::ofstream half(dir / "half.ttf", std::ios::binary);
    std::ifstream whole(BoxFontFile(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // A genuine font's beginning with the rest cut away, so a check of the first bytes alone would
    // not be enough to refuse it.
    half << bytes.substr(0, 2048);
  }
  struct Case {
    const char* file;
    bool opens;
  } cases[] = {{"copy.ttf", true}, {"missing.ttf", false}, {"empty.ttf", false},
               {"text.ttf", false}, {"folder.ttf", false}, {"half.ttf", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DrawnBox box("ERROR", "Planet_Kosmos font not located", dir / c.file);
    EXPECT_EQ(box.Layout(800, 600), c.opens);
    if (c.opens) {
      EXPECT_EQ(box.FontSize(), 17);
      EXPECT_EQ(box.Lines(), std::vector<std::string>{"Planet_Kosmos font not located"});
    } else {
      EXPECT_NE(box.Error().find(dir / c.file), std::string::npos) << box.Error();
    }
  }
}

TEST_F(DrawnBoxLayout, FitsTheScreenWhateverTheTextsLength) {
  std::string word = "resource ";
  struct Case {
    const char* what;
    std::string text;
    int fontSize;  // 0: any
    bool cut;
  } cases[] = {
      {"one line", "Planet_Kosmos font not located", 17, false},
      {"a paragraph", "", 17, false},
      {"too long for the large font", "", 0, false},
      {"too long for any font", "", 12, true},
      {"one endless word", std::string(20000, 'x'), 12, true},
  };
  // Fills the empty rows by index, so these numbers must follow the table's order. At nine
  // characters a word the texts have 360, 1980 and 45000 characters: one fits at size 17, one
  // needs a smaller font, and one is cut even at 12.
  for (int i = 0; i < 40; ++i) cases[1].text += word;
  for (int i = 0; i < 220; ++i) cases[2].text += word;
  for (int i = 0; i < 5000; ++i) cases[3].text += word;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawnBox box("ERROR", c.text);
    ASSERT_TRUE(box.Layout(800, 600));
    const SDL_Rect b = box.Box(), ok = box.Ok(), text = box.TextArea();
    // A margin of 20 pixels on every side of 800 x 600 gives the limits 20, 780 and 580. The
    // centre may be one pixel off because sizes are whole numbers.
    EXPECT_GE(b.x, 20);
    EXPECT_GE(b.y, 20);
    EXPECT_LE(b.x + b.w, 780);
    EXPECT_LE(b.y + b.h, 580);
    EXPECT_GE(b.w, 320);
    EXPECT_NEAR(b.x + b.w / 2.0, 400.0, 1.0);
    EXPECT_NEAR(b.y + b.h / 2.0, 300.0, 1.0);
    SDL_Rect inside;
    // A rectangle lies wholly inside the box when its intersection with the box is the rectangle
    // itself. SDL_IntersectRect also returns false for an empty one, so a button or text area of
    // no size fails too.
    EXPECT_TRUE(SDL_IntersectRect(&ok, &b, &inside) && SDL_RectEquals(&inside, &ok));
    EXPECT_TRUE(SDL_IntersectRect(&text, &b, &inside) && SDL_RectEquals(&inside, &text));
    EXPECT_LE(text.y + text.h, ok.y) << "the text runs into the button";
    if (c.fontSize) {
      EXPECT_EQ(box.FontSize(), c.fontSize);
    } else {
      EXPECT_LT(box.FontSize(), 17) << "a smaller font before any cut";
    }
    EXPECT_EQ(box.Cut(), c.cut);
    if (c.cut) {
      const std::string& last = box.Lines().back();
      // The ellipsis is a single character but three bytes in UTF-8, hence the last three bytes.
      EXPECT_EQ(last.substr(last.size() - 3), "\xE2\x80\xA6") << "a cut text ends with an ellipsis";
    }
  }
}

// The default time equals the one the input test passes to OpenedAt, so a plain event counts as
// arriving after the box opened, while 999 counts as before.
SDL_Event Key(SDL_Keycode sym, bool repeat = false, Uint32 at = 1000) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.timestamp = at;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 at = 1000) {
  SDL_Event e{};
  e.type = type;
  e.button.timestamp = at;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// Type and timestamp sit at the same place in every SDL event, so setting them through `common`
// serves window, controller and key events alike.
SDL_Event Of(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  e.common.timestamp = 1000;
  return e;
}

using DrawnBoxInput = Ttf;
TEST_F(DrawnBoxInput, ClosedByEnterSpaceEscapeOrAClickOnOk) {
  using A = DrawnBox::Answer;
  DrawnBox box("ERROR", "text");
  ASSERT_TRUE(box.Layout(800, 600));
  // Click points are taken from the laid-out button, so the rows still hold if the layout moves
  // it.
  const SDL_Rect ok = box.Ok();
  const int cx = ok.x + ok.w / 2, cy = ok.y + ok.h / 2;
  SDL_Event closeButton = Of(SDL_WINDOWEVENT);
  closeButton.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_Event focus = Of(SDL_WINDOWEVENT);
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_Event padA = Of(SDL_CONTROLLERBUTTONDOWN);
  padA.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  SDL_Event padX = Of(SDL_CONTROLLERBUTTONDOWN);
  padX.cbutton.button = SDL_CONTROLLER_BUTTON_X;

  // Close ends the box, Keep swallows the event and HandOn leaves it for the game. A mouse release
  // is swallowed or closes only if its press was a left one on OK made since the box opened; any
  // other release is handed on, though its press was kept.
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<A> want;
  } cases[] = {
      {"Enter", {Key(SDLK_RETURN)}, {A::Close}},
      {"keypad Enter", {Key(SDLK_KP_ENTER)}, {A::Close}},
      {"Space", {Key(SDLK_SPACE)}, {A::Close}},
      {"Escape", {Key(SDLK_ESCAPE)}, {A::Close}},
      {"a held Enter's repeat", {Key(SDLK_RETURN, true)}, {A::Keep}},
      {"Enter typed before the box opened", {Key(SDLK_RETURN, false, 999)}, {A::Keep}},
      {"other keys", {Key(SDLK_a), Key(SDLK_UP), Key(SDLK_F1), Of(SDL_TEXTINPUT)}, {A::Keep, A::Keep, A::Keep, A::Keep}},
      {"click on OK", {Mouse(SDL_MOUSEBUTTONDOWN, cx, cy), Mouse(SDL_MOUSEBUTTONUP, cx, cy)}, {A::Keep, A::Close}},
      {"click beside OK", {Mouse(SDL_MOUSEBUTTONDOWN, ok.x - 2, cy), Mouse(SDL_MOUSEBUTTONUP, ok.x - 2, cy)},
       {A::Keep, A::HandOn}},
      {"pressed on OK, let go beside it",
       {Mouse(SDL_MOUSEBUTTONDOWN, cx, cy), Mouse(SDL_MOUSEBUTTONUP, cx, ok.y + ok.h + 3)}, {A::Keep, A::Keep}},
      {"right click on OK",
       {Mouse(SDL_MOUSEBUTTONDOWN, cx, cy, SDL_BUTTON_RIGHT), Mouse(SDL_MOUSEBUTTONUP, cx, cy, SDL_BUTTON_RIGHT)},
       {A::Keep, A::HandOn}},
      {"a press from before the box, let go on OK",
       {Mouse(SDL_MOUSEBUTTONDOWN, cx, cy, SDL_BUTTON_LEFT, 999), Mouse(SDL_MOUSEBUTTONUP, cx, cy)},
       {A::Keep, A::HandOn}},
      {"the window's close button", {closeButton}, {A::Close}},
      {"controller A closes, X does not", {padX, padA}, {A::Keep, A::Close}},
      {"what the game still needs",
       {Of(SDL_KEYUP), Of(SDL_QUIT), focus, Of(SDL_CONTROLLERDEVICEADDED), Of(SDL_CONTROLLERBUTTONUP)},
       {A::HandOn, A::HandOn, A::HandOn, A::HandOn, A::HandOn}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One box serves all the rows, so the opening time is set anew before each.
    box.OpenedAt(1000);
    ASSERT_EQ(c.events.size(), c.want.size());
    for (std::size_t i = 0; i < c.events.size(); ++i) EXPECT_EQ(box.Handle(c.events[i]), c.want[i]) << i;
  }
}

// The box drawn on an 800 x 600 software target.
class DrawnBoxPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    // No subsystem is needed: the software renderer draws into a surface in memory, without a
    // window or display.
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_EQ(TTF_Init(), 0);
    surface = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // The renderer draws into the surface, so it goes first.
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    TTF_Quit();
    SDL_Quit();
  }
  // The pitch is in bytes and a pixel takes four, so pitch / 4 is the row's length in pixels. The
  // mask drops alpha, leaving 0xRRGGBB to compare. Nothing checks the range: x and y must lie on
  // the surface.
  Uint32 At(int x, int y) const {
    return static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x] & 0xFFFFFF;
  }
  // Pixels of rect whose every channel is at least `level`: the text's ink.
  int Bright(const SDL_Rect& r, int level = 200, int* left = nullptr, int* right = nullptr) const {
    // With no bright pixel, left stays 10000 and right -1, so a width taken from them is -10000
    // and cannot pass for real text. The box's own colours stay below the level of 200: the
    // highest channel among panel, button and caption bar is 0x96, or 150.
    int n = 0, l = 10000, rt = -1;
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        Uint32 p = At(x, y);
        if (int((p >> 16) & 0xFF) >= level && int((p >> 8) & 0xFF) >= level && int(p & 0xFF) >= level) {
          ++n;
          l = std::min(l, x);
          rt = std::max(rt, x);
        }
      }
    }
    if (left) *left = l;
    if (right) *right = rt;
    return n;
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};

TEST_F(DrawnBoxPicture, ShowsCaptionTextAndOkOnAPanel) {
  const std::string text = "Missing resource: font \"Eurostile\"";
  DrawnBox box("ERROR", text);
  ASSERT_TRUE(box.Layout(800, 600));
  box.Draw(renderer);
  const SDL_Rect b = box.Box(), ok = box.Ok(), area = box.TextArea();
  // Black all round the box, the panel's colour inside it.
  EXPECT_EQ(At(b.x - 2, b.y + b.h / 2), 0u);
  EXPECT_EQ(At(b.x + b.w + 1, b.y + 3), 0u);
  EXPECT_EQ(At(b.x + b.w / 2, b.y + b.h + 1), 0u);
  EXPECT_EQ(At(b.x + 4, area.y + area.h + 4), 0x262830u) << "panel";
  EXPECT_EQ(At(b.x + b.w - 4, b.y + 4), 0x961C1Cu) << "caption bar";

  // The caption in the bar, the text in its area as wide as the font sets
  // it, "OK" inside the button: light ink on each.
  const SDL_Rect bar{b.x, b.y, b.w, area.y - b.y - 8};
  int left = 0, right = 0;
  EXPECT_GT(Bright(bar), 40) << "no caption";
  EXPECT_GT(Bright(area, 200, &left, &right), 150) << "no text";
  // Measured at the size the layout settled on, since the drawn width depends on it. Ink need not
  // fill a glyph's whole advance, so the edges are compared with a few pixels' tolerance.
  TTF_Font* font = TTF_OpenFont(BoxFontFile(), box.FontSize());
  ASSERT_NE(font, nullptr);
  int w = 0, h = 0;
  TTF_SizeUTF8(font, text.c_str(), &w, &h);
  TTF_CloseFont(font);
  EXPECT_NEAR(right - left + 1, w, 4) << "the text's ink is not one line of the whole message";
  EXPECT_NEAR(left, area.x, 3);
  // Two pixels less on each side keep the button's edge out of the count, so that only the label's
  // ink is left.
  const SDL_Rect okInside{ok.x + 2, ok.y + 2, ok.w - 4, ok.h - 4};
  EXPECT_GT(Bright(okInside), 15) << "no OK label";
  EXPECT_EQ(At(ok.x + 3, ok.y + 3), 0x484A56u) << "button";
  EXPECT_EQ(Bright({0, 0, 800, b.y}), 0);
}

}  // namespace
}  // namespace zorva
