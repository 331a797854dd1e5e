// A message box drawn with an SDL renderer: a caption bar, the text wrapped
// to fit, and an OK button, closed by Enter, keypad Enter, Space, Escape or
// a click on OK. It stands in for the desktop's box when that cannot open,
// either in the game's window or in a small window of its own. Its text is
// drawn with a system font file read when the box opens, kept apart from
// the game's data, so it reads even when that data is what is missing.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>
#include <vector>

namespace zorva {

// The font file boxes are drawn with (fonts-dejavu-core's DejaVu Sans):
// on Linux the font package's file, ZORVA_BOX_FONT at build time
// (box_font_linux.cpp); on the web a cut-down copy in the data package's
// box/ folder (box_font_web.cpp).
const char* BoxFontFile();

// The game's texts are single bytes in Latin-1, as its fonts draw them;
// SDL takes UTF-8.
std::string Utf8FromLatin1(const std::string& text);

// Lines of UTF-8 text no wider than `width` pixels in `font`: the text's
// own line breaks are kept, lines break between words, and a word wider
// than a line is broken between characters.
std::vector<std::string> WrapText(TTF_Font* font, const std::string& text, int width);

class DrawnBox {
 public:
  // What an event means to an open box.
  enum class Answer {
    Keep,    // the box's own input (typing, the mouse): used or dropped
    Close,   // the box is answered
    HandOn,  // belongs to the rest of the program: given back once the box is closed
  };

  // caption and text are UTF-8; fontFile is read by the first Layout.
  DrawnBox(std::string caption, std::string text, std::string fontFile = BoxFontFile());
  ~DrawnBox();
  DrawnBox(const DrawnBox&) = delete;
  DrawnBox& operator=(const DrawnBox&) = delete;

  // Lays the box out centred on a screen of width x height, as large as the
  // text needs and never larger than the screen allows: a smaller font
  // first, then the text cut with an ellipsis. False when the font cannot
  // be read or opened, or the screen has no room for text; Error() says why.
  bool Layout(int width, int height);
  const std::string& Error() const { return error_; }
  // Moves the laid-out box so its top left corner is at (x, y).
  void MoveTo(int x, int y);

  // Events that arrived before this time (SDL ticks) are not answers: keys
  // typed ahead must not close a box the player has not seen yet.
  void OpenedAt(Uint32 ticks) { openedAt_ = ticks; }
  Answer Handle(const SDL_Event& event);

  // Clears the renderer's target and draws the box.
  void Draw(SDL_Renderer* renderer);

  const SDL_Rect& Box() const { return box_; }
  const SDL_Rect& TextArea() const { return textArea_; }
  const SDL_Rect& Ok() const { return ok_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  int FontSize() const { return fontSize_; }
  bool Cut() const { return cut_; }

 private:
  bool OpenFonts(int size);
  void CloseFonts();
  void FreeTextures();
  void AddText(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int x, int y, bool centred,
               SDL_Color colour);

  std::string caption_, text_;
  std::string fontFile_, fontBytes_, error_;
  TTF_Font* font_ = nullptr;
  TTF_Font* bold_ = nullptr;
  int fontSize_ = 0;
  std::string shownCaption_;
  std::vector<std::string> lines_;
  bool cut_ = false;
  bool longText_ = false;  // cut before the layout
  SDL_Rect box_{}, titleBar_{}, textArea_{}, ok_{};
  int lineSkip_ = 0;
  Uint32 openedAt_ = 0;
  bool okPressed_ = false;

  struct Piece {
    SDL_Texture* texture;
    SDL_Rect where;
  };
  SDL_Renderer* renderedWith_ = nullptr;
  std::vector<Piece> pieces_;
};

// Shows the box in an existing window through its renderer (a logical
// size set on it is kept) until the box is closed. Events meant for the
// rest of the program are put back on SDL's queue afterwards. False when the
// box could not be drawn; then *why (when given) says why.
bool RunDrawnBox(SDL_Window* window, SDL_Renderer* renderer, const std::string& caption, const std::string& text,
                 std::string* why = nullptr);

// Opens a window of the box's size, titled with the caption, and shows the
// box in it. SDL's video must be running. False when no box could be drawn
// or no window opened; then *why (when given) says why.
bool RunDrawnBoxWindow(const std::string& caption, const std::string& text, std::string* why = nullptr);

}  // namespace zorva
