// Colour values: a colour is red + 256 * green + 65536 * blue.
#include <string>

#include "commands/regex_encodings/regex_encodings.h"
#include "interp/engine.h"
#include "interp/param_split.h"
#include "interp/variable_store.h"

namespace tw {

namespace {

// Converts between three colour channels and one packed number; for channels from 0 to 255 each
// command undoes the other. Parameters are fetched through this bounds-checked lookup, so a list
// that comes up short yields empty names instead of reading past the vector's end.
std::string Field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// RGB>red,green,blue,result
void vrRGB(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 4);
  // Only the low byte of each channel is kept, so 300 becomes 44 instead of being clamped to 255.
  uint32_t red = MyStrToInt(e.GetVariable(Field(f, 0))) & 0xFF;
  uint32_t green = MyStrToInt(e.GetVariable(Field(f, 1))) & 0xFF;
  uint32_t blue = MyStrToInt(e.GetVariable(Field(f, 2))) & 0xFF;
  e.PutVariable(Field(f, 3), std::to_string(red + 256 * green + 65536 * blue));
}

// ColorToRGB>colour,red,green,blue
void vrColorToRGB(Engine& e, const std::string& params) {
  auto f = SplitPositional(params, 4);
  uint32_t colour = MyStrToInt(e.GetVariable(Field(f, 0)));
  // Colour 33023 gives red 255, green 128 and blue 0; bits above the low 24 are ignored.
  e.PutVariable(Field(f, 1), std::to_string(colour & 0xFF));
  e.PutVariable(Field(f, 2), std::to_string((colour >> 8) & 0xFF));
  e.PutVariable(Field(f, 3), std::to_string((colour >> 16) & 0xFF));
}

}  // namespace

void RegisterColorCommands(HandlerRegistry& r) {
  static const HandlerDef kHandlers[] = {
      {"vrRGB", vrRGB},
      {"vrColorToRGB", vrColorToRGB},
  };
  r.Add(kHandlers);
}

}  // namespace tw
