// The emulated screen: a 320x240 RGB565 framebuffer and, beside it, a text model of what is
// written on it (the title and every row with its placement mode), so that front-ends and tests
// can read the screen as a person would.
//
// Shared by the application thread (drawing) and the front-end threads (screen, snapshot, GIF
// frames); every function takes the screen's lock.
#ifndef TERMSDK_DISPLAY_SCREEN_H
#define TERMSDK_DISPLAY_SCREEN_H

#include <cstdint>
#include <string>
#include <vector>

namespace termsdk::display {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kModePositioned = 0;  // a text drawn at a pixel position, not on a row

struct TextItem {
  int row = 0;
  std::string text;
  int mode = 0;
  int x = 0, y = 0, width = 0, height = 0;  // the text's box on the screen
  bool rightToLeft = false;
};

struct Model {
  std::string title;            // the texts written on row 0, in order
  std::vector<TextItem> items;  // every other text, by row, in the order written
  std::vector<TextItem> titleItems;  // the texts of the title, with their boxes
};

// Drawing state.
void setFontSize(int size);   // 12, 16, 24 or 32: other sizes take the nearest
int fontSize();
void setFontColour(uint16_t colour);
void setBackColour(uint16_t colour);
void setRowHeight(int pixels);  // 30 or 34 in practice; ignored outside 12..120
int rowHeight();
int rowCount();

// Opaque drawing; each removes from the text model the texts whose middle it covers.
void clearScreen();
void clearRect(int left, int top, int right, int bottom);
bool clearRow(int row);
void fillRect(int left, int top, int right, int bottom, uint16_t colour);
// Draws an image of srcWidth x srcHeight RGB565 pixels scaled to width x height at (x, y).
// transparent, when not negative, is a colour left undrawn (icons keep their background).
void drawImage(int x, int y, int width, int height, const std::vector<uint16_t>& pixels,
               int srcWidth, int srcHeight, int transparent = -1);

// Thin drawing that leaves the text model alone.
void drawLine(int x1, int y1, int x2, int y2, uint16_t colour);

// Text. writeRow returns false for a row off the screen.
bool writeRow(int row, const std::string& text, int mode);
void writeAt(int x, int y, const std::string& text);

// Reading the screen: the texts as drawn, or as a person reads them (reading_order.h).
enum class Order { Drawn, Reading };
Model model(Order order = Order::Drawn);
std::string modelJson(int language, Order order = Order::Drawn);  // {"title":...,"rows":[...],"language":N}
uint16_t pixel(int x, int y);
std::vector<uint16_t> pixels();
bool writePng(const std::string& hostPath, std::string* error);

// Counts sdkDispBrushScreen calls; a front-end redraws when it changes.
void brush();
uint64_t brushCount();

// Back to power-on state (white screen, font 24, black on white, rows of 34 pixels).
void reset();

uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b);

}  // namespace termsdk::display

#endif
