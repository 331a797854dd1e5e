/*
 * Lays out, draws and runs a message box on an SDL renderer. Text is wrapped by measured width at
 * the first font size whose box fits the screen, or cut at the smallest. Layout must succeed
 * before Draw, since it opens the fonts and sets the rectangles that Draw, Handle and MoveTo use;
 * text textures are made at the first Draw and kept until the layout, position or renderer
 * changes. RunDrawnBox and RunDrawnBoxWindow differ in whose window they use and share one event
 * loop, which asks Handle about each event it takes.
 */
#include "drawn_box.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "platform.h"

namespace zorva {

namespace {

constexpr int kPad = 16;
constexpr int kMinWidth = 320;
constexpr int kMaxWidth = 620;
constexpr int kScreenMargin = 20;  // kept free around the box on each side
constexpr int kOkWidth = 96;
constexpr int kOkHeight = 32;
constexpr int kFontSizes[] = {17, 14, 12};  // largest first; the last one cuts the text
// More text than the largest box can show at the smallest size; what lies
// beyond is not laid out (the log keeps the whole text).
constexpr std::size_t kMostShown = 10000;
// Larger than any text font a font package ships.
constexpr std::size_t kMostFontBytes = 64u << 20;
const char* const kEllipsis = "\xE2\x80\xA6";

constexpr SDL_Color kBackground{0, 0, 0, 255};
constexpr SDL_Color kPanel{38, 40, 48, 255};
constexpr SDL_Color kBorder{150, 152, 165, 255};
constexpr SDL_Color kTitleBar{150, 28, 28, 255};
constexpr SDL_Color kButton{72, 74, 86, 255};
constexpr SDL_Color kButtonPressed{100, 102, 118, 255};
constexpr SDL_Color kText{240, 240, 240, 255};

// A failed measurement gives 0, which callers read as "fits", so the wrapping and cutting loops
// still end.
int Width(TTF_Font* font, const std::string& text) {
  int w = 0, h = 0;
  if (text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Bytes of the UTF-8 character that starts at `at`.
std::size_t CharLength(const std::string& s, std::size_t at) {
  // Starts at 1 whatever the first byte is, so a caller stepping by the result moves on even
  // through malformed text. The bytes E2 80 A6 give 3.
  std::size_t n = 1;
  while (at + n < s.size() && (static_cast<unsigned char>(s[at + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// The longest start of `word` (at least one character) no wider than width.
std::size_t FittingPrefix(TTF_Font* font, const std::string& word, int width) {
  // The first character is taken unmeasured: if even that is too wide, WrapParagraph still removes
  // something each round and cannot loop for ever.
  std::size_t fit = CharLength(word, 0);
  for (std::size_t at = fit; at < word.size();) {
    std::size_t next = at + CharLength(word, at);
    if (Width(font, word.substr(0, next)) > width) break;
    fit = at = next;
  }
  return fit;
}

// Fills lines greedily, splitting at spaces only. Runs of spaces shrink to one and leading ones
// vanish, because empty words are skipped. At least one line is added even for an empty paragraph,
// which is how blank lines in the text survive.
void WrapParagraph(TTF_Font* font, const std::string& paragraph, int width, std::vector<std::string>* lines) {
  std::string line;
  std::size_t at = 0;
  while (at <= paragraph.size()) {
    std::size_t end = paragraph.find(' ', at);
    if (end == std::string::npos) end = paragraph.size();
    std::string word = paragraph.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    std::string joined = line.empty() ? word : line + " " + word;
    if (Width(font, joined) <= width) {
      line = std::move(joined);
      continue;
    }
    if (!line.empty()) lines->push_back(line);
    line = std::move(word);
    // A word wider than a line is peeled off in full-width pieces; what remains stays in `line`,
    // so the next word can join it.
    while (Width(font, line) > width) {
      std::size_t fit = FittingPrefix(font, line, width);
      lines->push_back(line.substr(0, fit));
      line.erase(0, fit);
    }
  }
  lines->push_back(line);
}

// `text` shortened so that it and an ellipsis fit in width.
std::string CutToFit(TTF_Font* font, std::string text, int width) {
  // The ellipsis is added even to text that already fits, so callers decide first whether a cut is
  // due. If nothing fits beside it, the ellipsis is returned alone.
  while (!text.empty() && Width(font, text + kEllipsis) > width) {
    std::size_t last = text.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
    text.erase(last);
  }
  return text + kEllipsis;
}

// Blending is off so that the fill replaces what lies beneath, whatever mode the renderer was left
// in.
void Fill(SDL_Renderer* renderer, const SDL_Rect& rect, SDL_Color colour) {
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
  SDL_RenderFillRect(renderer, &rect);
}

void Outline(SDL_Renderer* renderer, const SDL_Rect& rect, SDL_Color colour) {
  SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
  SDL_RenderDrawRect(renderer, &rect);
}

bool Inside(const SDL_Rect& rect, int x, int y) {
  SDL_Point p{x, y};
  return SDL_PointInRect(&p, &rect) == SDL_TRUE;
}

}  // namespace

// Bytes from 0x80 up become two: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. Text that is
// already UTF-8 must not pass through here, or its non-ASCII characters are encoded twice. The
// loop variable is unsigned because a signed char would put those bytes below 0x80.
std::string Utf8FromLatin1(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::vector<std::string> WrapText(TTF_Font* font, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string paragraph;
  // Runs one step past the end, where a made-up newline flushes the last paragraph. The result
  // therefore has at least one line, which Layout relies on when it takes lines_.back(); "a\n"
  // gives two lines, "a" and an empty one.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : '\n';
    // The '\r' of a "\r\n" pair is dropped so the pair makes one break; a lone '\r' breaks the
    // line itself.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      WrapParagraph(font, paragraph, width, &lines);
      paragraph.clear();
    } else {
      // Tabs and other control characters have no glyph: they read as a space.
      paragraph += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  return lines;
}

DrawnBox::DrawnBox(std::string caption, std::string text, std::string fontFile)
    : caption_(std::move(caption)), text_(std::move(text)), fontFile_(std::move(fontFile)) {
  if (text_.size() > kMostShown) {
    // text_[end] is the first byte to be dropped. If it continues a character, the cut moves back
    // to that character's lead byte: a two-byte character at 9999 and 10000 goes whole, leaving
    // 9999 bytes.
    std::size_t end = kMostShown;
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
    text_.resize(end);
    longText_ = true;
  }
}

// The renderer last drawn with and SDL_ttf must both still be running here, so the callers declare
// them before the box.
DrawnBox::~DrawnBox() {
  FreeTextures();
  CloseFonts();
}

// The file is read once; each size opens the bytes in memory.
bool DrawnBox::OpenFonts(int size) {
  CloseFonts();
  if (fontBytes_.empty()) {
    if (!platform::ReadRegularFile(fontFile_, kMostFontBytes, &fontBytes_) || fontBytes_.empty()) {
      fontBytes_.clear();
      error_ = "the font file " + fontFile_ + " cannot be read";
      return false;
    }
  }
  // SDL_RWFromConstMem does not copy, and an open font goes on reading from the buffer, so
  // fontBytes_ must not change while a font is open. The 1 hands the stream to SDL_ttf to close.
  const int n = static_cast<int>(fontBytes_.size());
  font_ = TTF_OpenFontRW(SDL_RWFromConstMem(fontBytes_.data(), n), 1, size);
  // A second handle on the same bytes, because a style belongs to the handle: bold set on font_
  // would embolden the body text too.
  bold_ = TTF_OpenFontRW(SDL_RWFromConstMem(fontBytes_.data(), n), 1, size);
  if (!font_ || !bold_) {
    error_ = fontFile_ + " is no font SDL_ttf opens (" + TTF_GetError() + ")";
    CloseFonts();
    return false;
  }
  TTF_SetFontStyle(bold_, TTF_STYLE_BOLD);
  fontSize_ = size;
  return true;
}

void DrawnBox::CloseFonts() {
  if (font_) TTF_CloseFont(font_);
  if (bold_) TTF_CloseFont(bold_);
  font_ = bold_ = nullptr;
}

bool DrawnBox::Layout(int width, int height) {
  FreeTextures();
  // An 800 x 600 screen gives a box of at most 620 x 560 with lines of up to 588 pixels.
  const int maxWidth = std::min(kMaxWidth, width - 2 * kScreenMargin);
  const int maxHeight = height - 2 * kScreenMargin;
  const int wrapWidth = maxWidth - 2 * kPad;
  // A screen too small for any text (the caller then falls back to stderr).
  if (wrapWidth < 1 || maxHeight < 1) {
    error_ = "no room for text on a " + std::to_string(width) + " x " + std::to_string(height) + " screen";
    return false;
  }
  int boxHeight = 0, titleHeight = 0, textWidth = 0;
  for (int size : kFontSizes) {
    if (!OpenFonts(size)) return false;
    lineSkip_ = TTF_FontLineSkip(font_);
    titleHeight = lineSkip_ + 12;
    lines_ = WrapText(font_, text_, wrapWidth);
    // The three pads lie above the text, between text and button, and below the button. Five lines
    // with a skip of 20 need 32 + 16 + 100 + 16 + 32 + 16 = 212 pixels.
    boxHeight = titleHeight + kPad + static_cast<int>(lines_.size()) * lineSkip_ + kPad + kOkHeight + kPad;
    if (boxHeight <= maxHeight) break;
  }
  // If no size fitted, the fonts and lines of the last size tried are still in place and are cut
  // here. Text shortened by the constructor counts as cut even when its lines fit, so the reader
  // sees the ellipsis.
  cut_ = boxHeight > maxHeight || longText_;
  if (cut_) {
    // The height formula above solved for the line count, so the two must change together. With a
    // skip of 15 and 200 pixels allowed, (200 - 27 - 32 - 48) / 15 gives 6 lines and a box 197
    // high.
    const int room = std::max(1, (maxHeight - titleHeight - kOkHeight - 3 * kPad) / lineSkip_);
    lines_.resize(std::min(lines_.size(), static_cast<std::size_t>(room)));
    lines_.back() = CutToFit(font_, lines_.back(), wrapWidth);
    boxHeight = titleHeight + kPad + static_cast<int>(lines_.size()) * lineSkip_ + kPad + kOkHeight + kPad;
  }
  shownCaption_ = Width(bold_, caption_) > wrapWidth ? CutToFit(bold_, caption_, wrapWidth) : caption_;
  textWidth = std::max(Width(bold_, shownCaption_), kOkWidth);
  for (const std::string& line : lines_) textWidth = std::max(textWidth, Width(font_, line));
  // The minimum gives way on a narrow screen, as std::clamp needs its lower bound no greater than
  // its upper: a 320-pixel screen allows 280, so both bounds are 280.
  const int boxWidth = std::clamp(textWidth + 2 * kPad, std::min(kMinWidth, maxWidth), maxWidth);

  box_ = {(width - boxWidth) / 2, (height - boxHeight) / 2, boxWidth, boxHeight};
  titleBar_ = {box_.x, box_.y, box_.w, titleHeight};
  textArea_ = {box_.x + kPad, box_.y + titleHeight + kPad, box_.w - 2 * kPad,
               static_cast<int>(lines_.size()) * lineSkip_};
  ok_ = {box_.x + (box_.w - kOkWidth) / 2, box_.y + box_.h - kPad - kOkHeight, kOkWidth, kOkHeight};
  return true;
}

void DrawnBox::MoveTo(int x, int y) {
  const int dx = x - box_.x, dy = y - box_.y;
  for (SDL_Rect* r : {&box_, &titleBar_, &textArea_, &ok_}) {
    r->x += dx;
    r->y += dy;
  }
  // Each texture keeps the place it was made for, so the text would stay behind; the next Draw
  // makes it again at the new place.
  FreeTextures();
}

DrawnBox::Answer DrawnBox::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: {
      // Auto-repeat is ignored as well, so a key held down since before the box opened cannot
      // close it.
      if (e.key.repeat || e.key.timestamp < openedAt_) return Answer::Keep;
      const SDL_Keycode k = e.key.keysym.sym;
      const bool answers = k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE || k == SDLK_ESCAPE;
      return answers ? Answer::Close : Answer::Keep;
    }
    case SDL_MOUSEBUTTONDOWN:
      // A left press off the button clears the flag, so a click counts only if it both starts and
      // ends on OK.
      if (e.button.button == SDL_BUTTON_LEFT && e.button.timestamp >= openedAt_)
        okPressed_ = Inside(ok_, e.button.x, e.button.y);
      return Answer::Keep;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return Answer::HandOn;
      if (!okPressed_) return Answer::HandOn;  // a press from before the box
      okPressed_ = false;
      return Inside(ok_, e.button.x, e.button.y) ? Answer::Close : Answer::Keep;
    case SDL_CONTROLLERBUTTONDOWN: {
      if (e.cbutton.timestamp < openedAt_) return Answer::Keep;
      const Uint8 b = e.cbutton.button;
      const bool answers = b == SDL_CONTROLLER_BUTTON_A || b == SDL_CONTROLLER_BUTTON_B || b == SDL_CONTROLLER_BUTTON_START;
      return answers ? Answer::Close : Answer::Keep;
    }
    case SDL_WINDOWEVENT:
      return e.window.event == SDL_WINDOWEVENT_CLOSE ? Answer::Close : Answer::HandOn;
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_CONTROLLERAXISMOTION:
      return Answer::Keep;
    default:
      // Key and button releases, quit requests, controllers coming and
      // going: the program still needs them, so nothing stays held.
      return Answer::HandOn;
  }
}

void DrawnBox::FreeTextures() {
  for (Piece& p : pieces_) SDL_DestroyTexture(p.texture);
  pieces_.clear();
  renderedWith_ = nullptr;
}

void DrawnBox::AddText(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int x, int y, bool centred,
                       SDL_Color colour) {
  if (text.empty()) return;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
  if (!surface) return;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
  // Reads the surface's size, so it has to come before the surface is freed. When centred, x is
  // the middle: text 24 wide on the 96-wide button starts 36 pixels in.
  SDL_Rect where{centred ? x - surface->w / 2 : x, y, surface->w, surface->h};
  SDL_FreeSurface(surface);
  if (!texture) return;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // From here pieces_ owns the texture, and FreeTextures destroys it.
  pieces_.push_back({texture, where});
}

void DrawnBox::Draw(SDL_Renderer* renderer) {
  if (renderedWith_ != renderer) {
    // Textures belong to the renderer that made them. FreeTextures also clears renderedWith_, so
    // the new renderer is recorded after it; the other way round, the text would be rendered
    // afresh each frame.
    FreeTextures();
    renderedWith_ = renderer;
    const int captionY = titleBar_.y + (titleBar_.h - TTF_FontHeight(bold_)) / 2;
    AddText(renderer, bold_, shownCaption_, box_.x + kPad, captionY, false, kText);
    for (std::size_t i = 0; i < lines_.size(); ++i)
      AddText(renderer, font_, lines_[i], textArea_.x, textArea_.y + static_cast<int>(i) * lineSkip_, false, kText);
    AddText(renderer, font_, "OK", ok_.x + ok_.w / 2, ok_.y + (ok_.h - TTF_FontHeight(font_)) / 2, true, kText);
  }
  SDL_SetRenderDrawColor(renderer, kBackground.r, kBackground.g, kBackground.b, kBackground.a);
  SDL_RenderClear(renderer);
  Fill(renderer, box_, kPanel);
  Fill(renderer, titleBar_, kTitleBar);
  Outline(renderer, box_, kBorder);
  Fill(renderer, ok_, okPressed_ ? kButtonPressed : kButton);
  Outline(renderer, ok_, kBorder);
  for (const Piece& p : pieces_) SDL_RenderCopy(renderer, p.texture, nullptr, &p.where);
}

namespace {

// SDL_ttf is started for the box unless something else already holds it.
struct TtfUse {
  bool mine = TTF_WasInit() == 0;
  bool ok = !mine || TTF_Init() == 0;
  ~TtfUse() {
    if (mine && ok) TTF_Quit();
  }
};

void RunUntilAnswered(DrawnBox& box, SDL_Window* window, SDL_Renderer* renderer) {
  const int cursor = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(SDL_ENABLE);
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window);
  SDL_RaiseWindow(window);
  // Taken after the window is restored and raised, and before the first event is read, so that
  // input from before this point does not count as an answer.
  box.OpenedAt(SDL_GetTicks());
  std::vector<SDL_Event> handOn;
  bool open = true;
  while (open) {
    box.Draw(renderer);
    SDL_RenderPresent(renderer);
    SDL_Event e;
    // Wakes now and then to redraw: a window manager may have covered it.
    if (!SDL_WaitEventTimeout(&e, 250)) continue;
    // Drains what is queued before drawing again, so a burst of mouse movement costs one redraw.
    do {
      switch (box.Handle(e)) {
        case DrawnBox::Answer::Close: open = false; break;
        case DrawnBox::Answer::HandOn:
          handOn.push_back(e);
          // The window's close button, SIGINT or SIGTERM: the box goes and
          // the program hears the request.
          if (e.type == SDL_QUIT) open = false;
          break;
        case DrawnBox::Answer::Keep: break;
      }
    } while (open && SDL_PollEvent(&e));
  }
  // Held back until the loop is over: pushed at once, they would come straight out of
  // SDL_PollEvent again and the inner loop would not end.
  for (SDL_Event& e : handOn) SDL_PushEvent(&e);
  SDL_ShowCursor(cursor);
}

}  // namespace

bool RunDrawnBox(SDL_Window* window, SDL_Renderer* renderer, const std::string& caption, const std::string& text,
                 std::string* why) {
  // Declared before the box so that it is destroyed after it: the box's fonts must be closed
  // before TTF_Quit.
  TtfUse ttf;
  std::string ignored;
  if (!why) why = &ignored;
  if (!ttf.ok || !window || !renderer) {
    *why = ttf.ok ? "no window to draw in" : std::string("SDL_ttf does not start (") + TTF_GetError() + ")";
    return false;
  }
  int w = 0, h = 0;
  SDL_RenderGetLogicalSize(renderer, &w, &h);
  // The logical size is 0 x 0 when none is set; the output size in pixels then serves as the
  // screen.
  if (w <= 0 || h <= 0) SDL_GetRendererOutputSize(renderer, &w, &h);
  DrawnBox box(caption, text);
  if (!box.Layout(w, h)) {
    *why = box.Error();
    return false;
  }
  RunUntilAnswered(box, window, renderer);
  return true;
}

bool RunDrawnBoxWindow(const std::string& caption, const std::string& text, std::string* why) {
  TtfUse ttf;
  std::string ignored;
  if (!why) why = &ignored;
  if (!ttf.ok) {
    *why = std::string("SDL_ttf does not start (") + TTF_GetError() + ")";
    return false;
  }
  // Declared before the box, so the box's textures go before their renderer.
  struct OwnWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ~OwnWindow() {
      if (renderer) SDL_DestroyRenderer(renderer);
      if (window) SDL_DestroyWindow(window);
    }
  } own;
  DrawnBox box(caption, text);
  // No window exists yet, so a nominal screen sets the limits; the window then takes the size of
  // the finished box.
  if (!box.Layout(800, 600)) {
    *why = box.Error();
    return false;
  }
  // Layout centred the box on the nominal screen; its corner has to move to the origin for it to
  // fill a window of its own size.
  box.MoveTo(0, 0);
  own.window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, box.Box().w,
                                box.Box().h, 0);
  if (own.window) own.renderer = SDL_CreateRenderer(own.window, -1, SDL_RENDERER_SOFTWARE);
  // Covers both failures, since the renderer stays null when the window did not open.
  if (!own.renderer) {
    *why = std::string("no window for the box (") + SDL_GetError() + ")";
    return false;
  }
  RunUntilAnswered(box, own.window, own.renderer);
  // Closing the program's only window makes SDL ask the program to quit;
  // that answered the box and asks nothing more.
  SDL_FlushEvent(SDL_QUIT);
  return true;
}

}  // namespace zorva
