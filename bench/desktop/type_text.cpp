// Types a UTF-8 text file through the engine's X11 keyboard the way the typing command does, and
// prints the seconds it took. Used by bench/typing_vs_xdotool.sh.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/x11/x11_input.h"

using namespace tw::platform;

// Turns the whole file into code points first, then sends them one at a time, so reading, decoding
// and connecting stay outside the measured time. A character the keyboard has a key for becomes
// press and release events, and one without goes through TypeUnicodeChar. The first failed send
// ends the run with status 1 and no time printed.
static std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits. For E2 82 AC, n is 3 and E2 & 0F gives 2; the
    // two following bytes then make 0x82 and 0x20AC.
    char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    // The bound on i + k stops a sequence cut off by the end of the file from reading past it.
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += n;
  }
  return out;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  std::u32string text = Decode(buf.str());
  std::string error;
  auto connection = x11::Connection::Open(nullptr, error);
  if (!connection) { fprintf(stderr, "%s\n", error.c_str()); return 1; }
  auto keyboard = x11::MakeKeyboard(*connection);
  auto start = std::chrono::steady_clock::now();
  for (char32_t ch : text) {
    connection->Pump();
    uint16_t scan = keyboard->KeyScan(ch);
    Status s = Status::Ok();
    if (scan == kNoKey) {
      s = keyboard->TypeUnicodeChar(ch);
    } else {
      auto vk = static_cast<uint8_t>(scan & 0xFF);
      bool shift = (scan >> 8) & kScanShift;
      if (shift) s = keyboard->SendKeyEvent(VK_SHIFT, keyboard->ScanCode(VK_SHIFT), 0);
      if (s.ok()) s = keyboard->SendKeyEvent(vk, keyboard->ScanCode(vk), 0);
      if (s.ok()) s = keyboard->SendKeyEvent(vk, keyboard->ScanCode(vk), kKeyUp);
      // Shift goes up only after the key does, so the key is released under the same shift state
      // it was pressed in.
      if (s.ok() && shift) s = keyboard->SendKeyEvent(VK_SHIFT, keyboard->ScanCode(VK_SHIFT), kKeyUp);
    }
    if (!s.ok()) { fprintf(stderr, "%s\n", s.message.c_str()); return 1; }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("%.3f\n", seconds);
  return 0;
}
