// The screen commands end to end on a real X server: the engine finds, waits for and captures
// pictures that a client of ours shows at known places.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "commands/screen/image_files.h"
#include "desktop/picture_windows.h"

namespace tw::screen {
namespace {

using platform::Image;
using tw::testing::PictureWindows;

// Distinct pixels whose channels are multiples of 8, so a 16-bit copy of it is exact.
Image Pattern(int w, int h, int salt) {
  Image image(w, h);
  // The masks drop the low three bits and wrap each channel at 256. With salt 1, the pixel at x 1,
  // y 0 gets red 41 & 0xF8 = 40, green 3 & 0xF8 = 0 and blue 32, which is 0x280020.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.Row(y)[x] = (uint32_t((x * 40 + salt) & 0xF8) << 16) | (uint32_t((y * 56 + 3 * salt) & 0xF8) << 8) |
                        uint32_t((x * 24 + y * 16 + 8) & 0xF8);
  return image;
}

// Raises red and green by delta, capped at 255, and leaves blue alone. Pattern's channels reach
// 248 at most, so a delta of 5 is never cut short and every pixel is off by exactly 5 in two
// channels.
Image Shifted(const Image& image, int delta) {
  Image out = image;
  for (uint32_t& p : out.pixels) {
    uint32_t r = std::min<uint32_t>(((p >> 16) & 0xFF) + delta, 255), g = std::min<uint32_t>(((p >> 8) & 0xFF) + delta, 255);
    p = (r << 16) | (g << 8) | (p & 0xFF);
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own temporary folder and its own X client. A test shows pictures through
// m_pictures, saves needles into the folder, lets Run execute a script there with the engine as a
// separate process, and compares the printed text with what it put on the screen.
class ScreenCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run through tests/desktop/with_x.sh";
    ASSERT_TRUE(m_pictures.connected());
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    char dir[] = "/tmp/tw-screen.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    // A dark backdrop over the whole screen, so that nothing else is found.
    m_pictures.Show(0, 0, Image(1920, 1080, 0x202020));
  }
  void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }

  std::string Path(const std::string& name) { return m_dir + "/" + name; }

  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before an engine process opens it.
  void SaveBmp(const std::string& name, const Image& image) {
    std::vector<uint8_t> bytes = EncodeBmp(image);
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }

  // Runs `script` with the engine (working folder: the test's folder); standard output.
  std::string Run(const std::string& script, const std::function<void()>& meanwhile = nullptr,
                  const std::string& arguments = "") {
    std::ofstream(Path("t.scp")) << script;
    std::string command = "cd " + m_dir + " && " TARNWICK_BINARY " run t.scp " + arguments + " > out.txt 2>&1";
    // std::system blocks until the engine exits, so it gets its own thread while `meanwhile`
    // changes the screen. The callback stays on the test's thread, which keeps the X connection in
    // use from one thread only. A non-zero exit status fails the test.
    std::thread engine([&] { EXPECT_EQ(std::system(command.c_str()), 0); });
    if (meanwhile) meanwhile();
    // The output is complete only once the engine has ended, so the join comes before the read.
    engine.join();
    return ReadAll(Path("out.txt"));
  }

  PictureWindows m_pictures;
  std::string m_dir;
};

TEST_F(ScreenCommandsTest, FindsPicturesWithTheirCoordinatesCountsAndTolerance) {
  Image needle = Pattern(24, 16, 1);
  SaveBmp("needle.bmp", needle);
  m_pictures.Show(300, 200, needle);
  m_pictures.Show(300, 700, needle);     // the same column, lower: second
  m_pictures.Show(900, 100, needle);     // further right: third
  m_pictures.Show(1500, 500, Shifted(needle, 5));  // red and green 5 off
  // Matches are numbered from 0, by column first and then downwards. For the 24 by 16 needle, the
  // centre of the match at 300,200 is 312,208, and the bottom-right of the one at 900,100 is
  // 924,116, one past its last pixel. The shifted copy, 5 off, must still miss at tolerance 5 and
  // match at 6.
  std::string out = Run(
      "Let>FIP_SCANPIXELS=ALL\n"
      "FIP>needle.bmp,SCREEN,0,0,x,y,n\n"
      "SOWriteLn>exact %n%: %x_0%,%y_0% %x_1%,%y_1% %x_2%,%y_2%\n"
      "FIP>needle.bmp,SCREEN,0,1,x,y,n\n"
      "SOWriteLn>centre %x_0%,%y_0%\n"
      "FIP>needle.bmp,SCREEN,0,4,x,y,n\n"
      "SOWriteLn>bottom-right %x_2%,%y_2%\n"
      "FIP>needle.bmp,SCREEN,5,0,x,y,n\n"
      "SOWriteLn>tolerance 5: %n%\n"
      "FIP>needle.bmp,SCREEN,6,0,x,y,n\n"
      "SOWriteLn>tolerance 6: %n% last %x_3%,%y_3%\n"
      "Let>FIP_SCANPIXELS=\n"
      "FIP>needle.bmp,SCREEN,0,0,x,y,n\n"
      "SOWriteLn>sampled %n%\n");
  EXPECT_EQ(out,
            "exact 3: 300,200 300,700 900,100\n"
            "centre 312,208\n"
            "bottom-right 924,116\n"
            "tolerance 5: 3\n"
            "tolerance 6: 4 last 1500,500\n"
            "sampled 3\n");
}

TEST_F(ScreenCommandsTest, ColourDepthsAndScaledNeedles) {
  Image needle = Pattern(20, 12, 2);
  m_pictures.Show(640, 480, needle);
  SaveBmp("true.bmp", needle);
  // JPEG keeps smooth pictures close, not sharp ones.
  Image smooth(24, 24);
  // Neighbouring pixels differ by only 2 in red or green: red runs from 100 to 146 and green from
  // 80 to 126.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) smooth.Row(y)[x] = uint32_t(100 + 2 * x) << 16 | uint32_t(80 + 2 * y) << 8 | 60;
  m_pictures.Show(1300, 300, smooth);
  SaveBmp("smooth.bmp", smooth);
  // The needle has 20 * 12 = 240 pixels, so its colours fit a palette of 256 and the paletted copy
  // can still match at tolerance 0. Nearest-neighbour scaling keeps the colours but doubles every
  // pixel, so that copy must not match.
  std::ofstream(Path("make.py")) << "from PIL import Image\n"
                                    "im = Image.open('true.bmp')\n"
                                    "im.convert('P', palette=Image.ADAPTIVE, colors=256).save('paletted.bmp')\n"
                                    "im.resize((40, 24), Image.NEAREST).save('scaled.bmp')\n"
                                    "im.save('true.png')\n"
                                    "Image.open('smooth.bmp').save('lossy.jpg', quality=95)\n";
  ASSERT_EQ(std::system(("cd " + m_dir + " && /usr/bin/python3 make.py").c_str()), 0);
  std::string out = Run(
      "Let>FIP_SCANPIXELS=ALL\n"
      "FIP>paletted.bmp,SCREEN,0,0,x,y,n\n"
      "SOWriteLn>8-bit palette: %n% at %x_0%,%y_0%\n"
      "FIP>true.png,SCREEN,0,0,x,y,n\n"
      "SOWriteLn>png: %n% at %x_0%,%y_0%\n"
      "FIP>scaled.bmp,SCREEN,0,0,x,y,n\n"
      "SOWriteLn>scaled twice: %n%\n"
      "FIP>lossy.jpg,SCREEN,0,0,x,y,n\n"
      "SOWriteLn>jpeg exact: %n%\n"
      "FIP>lossy.jpg,SCREEN,16,0,x,y,n\n"
      "SOWriteLn>jpeg with tolerance: %n% at %x_0%,%y_0%\n");
  EXPECT_EQ(out,
            "8-bit palette: 1 at 640,480\n"
            "png: 1 at 640,480\n"
            "scaled twice: 0\n"
            "jpeg exact: 0\n"
            "jpeg with tolerance: 1 at 1300,300\n");
}

TEST_F(ScreenCommandsTest, AMissExplainsItselfInTheLog) {
  Image shown = Pattern(16, 16, 3);
  m_pictures.Show(1000, 600, shown);
  Image needle = shown;
  needle.Row(3)[4] ^= 0x280000;  // three pixels 40 off in red
  // Here red goes from 0x68 to 0x40, the difference of 40 that the log must give as the largest.
  // The flips in rows 3 and 15 move red by 24, from 0xA0 to 0x88 and from 0x58 to 0x70.
  needle.Row(9)[9] ^= 0x280000;
  needle.Row(15)[15] ^= 0x280000;
  SaveBmp("needle.bmp", needle);
  std::string out = Run(
      "Let>FIP_SCANPIXELS=ALL\n"
      "FIP>needle.bmp,SCREEN,0,0,x,y,n\n"
      "SOWriteLn>%n%\n",
      nullptr, "/LOGFILE=" + Path("run.log"));
  EXPECT_EQ(out, "0\n");
  std::string log = ReadAll(Path("run.log"));
  // The needle is 16 by 16, hence 256 pixels, and the closest place is where the unaltered picture
  // is shown.
  EXPECT_NE(log.find("needle.bmp not found in the screen with tolerance 0; closest at 1000,600: 3 of 256 pixels "
                     "differ, by up to 40 per channel"),
            std::string::npos)
      << log;
}

TEST_F(ScreenCommandsTest, CapturesReadBackByAnotherReader) {
  Image shown = Pattern(30, 20, 4);
  m_pictures.Show(77, 55, shown);
  // SCP leaves out the right and bottom edges: 77 to 107 and 55 to 75 give 30 by 20, exactly the
  // picture. The second capture starts 7 further left and 5 higher, so it is 37 by 25. GRC
  // includes its end corner, so equal corners cover one pixel.
  std::string out = Run(
      "SCP>77,55,107,75,shot.png\nSOWriteLn>png %SCREENCAP_RESULT%\n"
      "SCP>70,50,107,75,shot.bmp\nSOWriteLn>bmp %SCREENCAP_RESULT%\n"
      "GSR>w,h\nSOWriteLn>%w%x%h%\n"
      "GPC>80,56,c\nSOWriteLn>pixel %c%\n"
      "GRC>77,55,77,55,s\nSOWriteLn>checksum %s%\n");
  // Screen position 80,56 is 3 right of and 1 below the picture's corner at 77,55.
  uint32_t p = shown.At(3, 1);
  // Scripts see colours with red in the low byte, so red and blue trade places: 0x784060 here
  // becomes 0x604078, printed as 6307960.
  uint32_t colour = ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
  uint32_t corner = shown.At(0, 0);
  long long cornerColour = ((corner >> 16) & 0xFF) | (corner & 0xFF00) | ((corner & 0xFF) << 16);
  char checksum[32];
  // The expected checksum is the pixel's colour number divided by 1000 and rounded. The corner
  // 0x000808 becomes 0x080800, or 526336, which gives 526.
  std::snprintf(checksum, sizeof checksum, "%lld", (long long)std::nearbyint(double(cornerColour) / 1000));
  EXPECT_EQ(out, "png 0\nbmp 0\n1920x1080\npixel " + std::to_string(colour) + "\nchecksum " + checksum + "\n");
  // PIL reads both files; every pixel of the picture is where it was shown.
  std::ofstream(Path("check.py")) << "from PIL import Image\n"
                                     "import sys\n"
                                     "png = Image.open('shot.png').convert('RGB')\n"
                                     "bmp = Image.open('shot.bmp').convert('RGB')\n"
                                     "print(png.size, bmp.size)\n"
                                     "bad = [(x, y) for y in range(20) for x in range(30)"
                                     " if png.getpixel((x, y)) != bmp.getpixel((x + 7, y + 5))]\n"
                                     "print(len(bad), png.getpixel((0, 0)), png.getpixel((29, 19)))\n";
  ASSERT_EQ(std::system(("cd " + m_dir + " && /usr/bin/python3 check.py > check.txt").c_str()), 0);
  // Writes a pixel the way Python prints a tuple, so the corner 0x000808 reads (0, 8, 8).
  auto rgb = [](uint32_t v) {
    return "(" + std::to_string(v >> 16) + ", " + std::to_string((v >> 8) & 0xFF) + ", " + std::to_string(v & 0xFF) + ")";
  };
  EXPECT_EQ(ReadAll(Path("check.txt")),
            "(30, 20) (37, 25)\n0 " + rgb(shown.At(0, 0)) + " " + rgb(shown.At(29, 19)) + "\n");
}

TEST_F(ScreenCommandsTest, WaitsEndWhenAnotherClientDraws) {
  // The window covers 400 to 409 both ways, the same area WRC watches, and the pixel 405,405 that
  // WPC watches lies inside it.
  Window grey = m_pictures.Show(400, 400, Image(10, 10, 0x808080));
  SaveBmp("late.bmp", Pattern(10, 10, 5));
  // Each change comes once the engine says it is about to wait for it, and a moment later (the
  // wait takes its first look at the screen first); a loaded machine may take seconds to start
  // the engine, so no change is timed from the start.
  auto afterLine = [&](const std::string& line) {
    // Waits for the whole line, up to 1200 * 50 ms = 60 s. If it never appears the drawing goes on
    // anyway, and the comparison of the output decides the test.
    for (int i = 0; i < 1200 && ReadAll(Path("out.txt")).find(line + "\n") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  };
  // The colour 255 is pure red, since red is the low byte in scripts. The second WSI finds the
  // picture still on the screen, so its short timeout does not matter. The last WPC watches a
  // backdrop pixel that stays 0x202020, so it has to run out.
  std::string out = Run(
      "SOWriteLn>waiting for a change\nWRC>400,400,409,409,20\nSOWriteLn>WRC %WRC_RESULT%\n"
      "SOWriteLn>waiting for red\nWPC>255,405,405,20\nSOWriteLn>WPC %WPC_RESULT%\n"
      "Let>WSI_TIMEOUT=20\nSOWriteLn>waiting for the picture\nWSI>late.bmp\nSOWriteLn>WSI %WSI_RESULT% %WSI_TIMEDOUT%\n"
      "Let>WSI_TIMEOUT=0.3\nWSI>late.bmp,0\nSOWriteLn>WSI again %WSI_RESULT% %WSI_TIMEDOUT%\n"
      "WPC>255,1,1,1\nSOWriteLn>WPC never %WPC_RESULT%\n",
      [&] {
        // The three changes follow the order of the script's waits, each held back until its own
        // line is printed; drawn earlier, a change could be over before the wait meant to see it
        // began.
        afterLine("waiting for a change");
        m_pictures.Repaint(grey, Image(10, 10, 0x909090));
        afterLine("waiting for red");
        m_pictures.Repaint(grey, Image(10, 10, 0xFF0000));
        afterLine("waiting for the picture");
        m_pictures.Show(1200, 900, Pattern(10, 10, 5));
      });
  EXPECT_EQ(out,
            "waiting for a change\nWRC TRUE\nwaiting for red\nWPC TRUE\nwaiting for the picture\nWSI 1 FALSE\n"
            "WSI again 1 FALSE\nWPC never FALSE\n");
}

}  // namespace
}  // namespace tw::screen
