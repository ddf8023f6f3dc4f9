// The screen-text capture component: OCR with Tesseract over a captured region of the screen.
// Tesseract is loaded on request (the language's GetTextInit), not at start-up: scripts that
// never read screen text do not pay for it, and its thread limit can be set before its OpenMP
// runtime starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace tw::screen_text {

// One word or line read off the screen, with its rectangle in screen pixels (right and bottom
// exclusive).
struct TextItem {
  std::string text;
  platform::Rect box;
  // Words only: the line they belong to and where they start in its text (in bytes).
  size_t line = 0, offset = 0;
};

struct CapturedText {
  std::vector<TextItem> lines;  // in reading order; a line's words joined by one blank
  std::vector<TextItem> words;  // in reading order
  // The lines joined by CR LF.
  std::string Text() const;
};

class TextCapture {
 public:
  // Loads Tesseract with its English data; nullptr with `error` set when it cannot.
  static std::unique_ptr<TextCapture> Load(std::string& error);
  ~TextCapture();
  TextCapture(const TextCapture&) = delete;
  TextCapture& operator=(const TextCapture&) = delete;

  // Reads the text of `image`, whose top-left pixel is at (originX, originY) on the screen.
  CapturedText Read(const platform::Image& image, int originX, int originY);

 private:
  struct Api;
  explicit TextCapture(std::unique_ptr<Api> api);
  std::unique_ptr<Api> m_api;
};

}  // namespace tw::screen_text
