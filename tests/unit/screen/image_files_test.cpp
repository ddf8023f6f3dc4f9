// Image files: bitmaps of every depth and layout the reader takes, PNG and JPEG through their
// libraries, and refusals of damaged files. Reference files come from PIL.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "commands/screen/image_files.h"

namespace tw::screen {
namespace {

// Exercises the picture reader and writer in two ways: by exchanging files with PIL through
// python3 scripts, and by handing DecodeBmp byte arrays assembled in memory. Pixels are compared
// as 0xRRGGBB numbers, top row first, whatever order the file stores them in. Each test that uses
// the disk asks Temp for a folder of its own, which is an empty string if mkdtemp fails, and
// removes it as its last step. Lossless formats must match exactly, while JPEG is held only to a
// tolerance or to its format and size.
std::string Temp() {
  char dir[] = "/tmp/tw-images.XXXXXX";
  return mkdtemp(dir) ? dir : "";
}

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  return {t.begin(), t.end()};
}

// PIL writes the same 5 x 3 picture in many layouts; each must read back as the picture (or
// within the layout's precision).
TEST(ImageFiles, ReadsWhatPilWrites) {
  std::string dir = Temp();
  ASSERT_FALSE(dir.empty());
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before python3 opens it. The script writes expected pixels as r<<16|g<<8|b in six hexadecimal
  // digits: (8,16,24) becomes 081018. Reduced layouts (palette, mono, grey) lose colours, so their
  // expected text comes from PIL's own conversion back to RGB.
  std::ofstream(dir + "/make.py") <<
      "from PIL import Image\n"
      "px = [(255,0,0),(0,255,0),(0,0,255),(255,255,255),(0,0,0),\n"
      "      (8,16,24),(248,240,232),(128,128,128),(255,0,0),(0,255,0),\n"
      "      (0,0,255),(255,255,255),(0,0,0),(8,16,24),(248,240,232)]\n"
      "im = Image.new('RGB', (5, 3)); im.putdata(px)\n"
      "im.save('rgb24.bmp'); im.save('rgb.png'); im.convert('RGBA').save('rgba.png')\n"
      "im.convert('RGBA').save('rgba32.bmp')\n"
      "im.convert('P', palette=Image.ADAPTIVE, colors=16).save('p8.bmp')\n"
      "im.convert('P', palette=Image.ADAPTIVE, colors=16).save('p8.png')\n"
      "im.convert('1').save('mono.bmp')\n"
      "im.convert('L').save('grey.png')\n"
      "im.save('q.jpg', quality=100, subsampling=0)\n"
      "open('expected.txt','w').write(' '.join('%06x' % (r<<16|g<<8|b) for r,g,b in px))\n"
      "open('p8.txt','w').write(' '.join('%06x' % (r<<16|g<<8|b) for r,g,b in im.convert('P', palette=Image.ADAPTIVE, colors=16).convert('RGB').getdata()))\n"
      "open('mono.txt','w').write(' '.join('%06x' % (r<<16|g<<8|b) for r,g,b in im.convert('1').convert('RGB').getdata()))\n"
      "open('grey.txt','w').write(' '.join('%06x' % (r<<16|g<<8|b) for r,g,b in im.convert('L').convert('RGB').getdata()))\n";
  // The script saves under bare file names, so the shell must change into the folder first.
  ASSERT_EQ(std::system(("cd " + dir + " && /usr/bin/python3 make.py").c_str()), 0);
  auto text = [&](const std::string& name) {
    std::ifstream in(dir + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // Must print exactly as the script does: lower-case, six digits, one space between pixels. A
  // pixel with anything set in its top byte prints more than six digits, so a leftover alpha value
  // shows up as a mismatch.
  auto hex = [](const Image& image) {
    std::string out;
    char buf[8];
    for (uint32_t p : image.pixels) {
      std::snprintf(buf, sizeof buf, "%06x", p);
      out += (out.empty() ? "" : " ") + std::string(buf);
    }
    return out;
  };
  struct Case {
    const char* file;
    const char* expected;
  };
  // The RGBA files are made from an opaque picture, so they must give the same pixels as the RGB
  // ones.
  Case cases[] = {{"rgb24.bmp", "expected.txt"}, {"rgb.png", "expected.txt"}, {"rgba.png", "expected.txt"},
                  {"rgba32.bmp", "expected.txt"}, {"p8.bmp", "p8.txt"}, {"p8.png", "p8.txt"},
                  {"mono.bmp", "mono.txt"},       {"grey.png", "grey.txt"}};
  for (const Case& c : cases) {
    Image image;
    std::string error;
    ASSERT_TRUE(LoadImageFile(dir + "/" + c.file, image, error)) << c.file << ": " << error;
    EXPECT_EQ(image.width, 5) << c.file;
    // The joined text also pins the number of pixels, 5 x 3 = 15.
    EXPECT_EQ(hex(image), text(c.expected)) << c.file;
  }
  Image jpeg;
  std::string error;
  ASSERT_TRUE(LoadImageFile(dir + "/q.jpg", jpeg, error)) << error;
  Image exact;
  // JPEG is lossy, so it is measured against the bitmap that the loop above compared exactly. Each
  // 8-bit channel may differ by up to 40.
  ASSERT_TRUE(LoadImageFile(dir + "/rgb24.bmp", exact, error));
  for (size_t i = 0; i < exact.pixels.size(); ++i)
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((jpeg.pixels[i] >> shift) & 0xFF), int((exact.pixels[i] >> shift) & 0xFF), 40) << i;
  std::system(("rm -rf " + dir).c_str());
}

TEST(ImageFiles, WritesWhatOthersReadAndReadsItBack) {
  Image image(7, 4);
  // The factors keep each channel within a byte, so none spills into its neighbour: the largest
  // values are 6*36 = 216, 3*80 = 240 and 6*3*9 = 162. These belong to the corner pixel (6, 3),
  // which PIL is asked for below.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) image.Row(y)[x] = uint32_t(x * 36) << 16 | uint32_t(y * 80) << 8 | uint32_t(x * y * 9);
  std::string dir = Temp();
  for (ImageFormat format : {ImageFormat::Bmp, ImageFormat::Png}) {
    std::string path = dir + (format == ImageFormat::Bmp ? "/out.bmp" : "/out.png");
    std::string error;
    ASSERT_TRUE(SaveImageFile(path, format, image, error)) << error;
    Image back;
    ASSERT_TRUE(LoadImageFile(path, back, error)) << error;
    EXPECT_EQ(back.pixels, image.pixels) << path;
  }
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir + "/out.jpg", ImageFormat::Jpeg, image, error)) << error;
  std::ofstream(dir + "/check.py") << "from PIL import Image\n"
                                      "for f in ('out.bmp', 'out.png', 'out.jpg'):\n"
                                      "    im = Image.open(f); print(f, im.format, im.size, im.convert('RGB').getpixel((6, 3)) if f != 'out.jpg' else '')\n";
  ASSERT_EQ(std::system(("cd " + dir + " && /usr/bin/python3 check.py > check.txt").c_str()), 0);
  std::ifstream in(dir + "/check.txt");
  std::stringstream s;
  s << in.rdbuf();
  // For the JPEG the script prints an empty last argument, and print still puts a space before it,
  // hence the blank at the end of that line.
  EXPECT_EQ(s.str(), "out.bmp BMP (7, 4) (216, 240, 162)\nout.png PNG (7, 4) (216, 240, 162)\nout.jpg JPEG (7, 4) \n");
  std::system(("rm -rf " + dir).c_str());
}

// A new picture file gets the rights any new file gets (0666 less the umask), as downloads do.
TEST(ImageFiles, NewFilesFollowTheUmask) {
  Image image(2, 2);
  std::string dir = Temp();
  // The expected rights are 0644, 0600 and 0664. Each mask gets its own file name, so every save
  // creates a new file instead of keeping the rights of an existing one.
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    // The umask belongs to the whole process, so the old one is put back right after the save.
    mode_t old = umask(mask);
    std::string path = dir + "/mode" + std::to_string(mask) + ".png";
    std::string error;
    ASSERT_TRUE(SaveImageFile(path, ImageFormat::Png, image, error)) << error;
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Masking with 0777 drops the file type bits that stat also reports.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << path;
  }
  std::system(("rm -rf " + dir).c_str());
}

TEST(ImageFiles, BitmapLayoutsBuiltByHand) {
  // A 2 x 2 bitmap header with `bits`, `height` (negative: top-down), `compression`; pixels follow.
  auto make = [](int bits, int height, uint32_t compression, const std::vector<uint8_t>& extra,
                 const std::vector<uint8_t>& pixels) {
    // 54 bytes are the 14-byte file header and the 40-byte information header. Fields not set
    // below stay 0, among them the file size and the number of colours used, so the decoder has to
    // manage without them.
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    // The extra bytes sit between the headers and the pixels and push the pixels back: 62 with the
    // 8-byte palette, 66 with the 12 bytes of channel masks.
    uint32_t offset = uint32_t(54 + extra.size());
    // Writes little-endian whatever the host's byte order: 54 becomes 36 00 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    put32(10, offset);
    put32(14, 40);
    put32(18, 2);
    // A height of -2 is stored as its two's complement, FE FF FF FF, which marks the rows as
    // top-down.
    put32(22, uint32_t(height));
    b[26] = 1;
    b[28] = uint8_t(bits);
    put32(30, compression);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint32_t> pixels;  // top row first
  };
  // Each row is two blue-green-red triplets, 6 bytes, padded to 8 because bitmap rows end on a
  // multiple of 4. The bytes 1, 2, 3 read as 0x030201, which is the first pixel of the lower row
  // when the file is bottom-up.
  const std::vector<uint8_t> rgb24 = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  const std::vector<uint8_t> palette = {0, 0, 255, 0, 255, 0, 0, 0};  // BGRA: 0 red, 1 blue
  const uint32_t red = 0xFF0000, blue = 0x0000FF;
  // In 5-5-5, 00 7C is 0x7C00, all five red bits, and must widen to a full 0xFF. The run-length
  // data reads: two of colour 1, end of line, one of colour 0, one of colour 1, end of bitmap; the
  // first line is the bottom one. The bit fields are the masks 0xFF000000, 0x00FF0000 and
  // 0x0000FF00, so the pixel 0x11223300 gives 0x112233.
  std::vector<Case> cases = {
      {"24 bits, bottom-up", make(24, 2, 0, {}, rgb24), {0x090807, 0x0C0B0A, 0x030201, 0x060504}},
      {"24 bits, top-down", make(24, -2, 0, {}, rgb24), {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
      {"16 bits, 5-5-5", make(16, 2, 0, {}, {0x00, 0x7C, 0x1F, 0x00, 0xE0, 0x03, 0xFF, 0x7F}),
       {0x00FF00, 0xFFFFFF, 0xFF0000, 0x0000FF}},
      {"8 bits, a palette of two", make(8, 2, 0, palette, {1, 0, 0, 0, 0, 1, 0, 0}), {red, blue, blue, red}},
      {"8 bits, run-length encoded", make(8, 2, 1, palette, {2, 1, 0, 0, 1, 0, 1, 1, 0, 1}), {red, blue, blue, blue}},
      {"32 bits, bit fields", make(32, 2, 3, {0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0},
                                   {0, 0x33, 0x22, 0x11, 0, 0x33, 0x22, 0x11, 0, 0x33, 0x22, 0x11, 0, 0x33, 0x22, 0x11}),
       {0x112233, 0x112233, 0x112233, 0x112233}},
  };
  for (const Case& c : cases) {
    Image image;
    std::string error;
    ASSERT_TRUE(DecodeBmp(c.file.data(), c.file.size(), image, error)) << c.name << ": " << error;
    EXPECT_EQ(image.pixels, c.pixels) << c.name;
  }

  // Damaged or hostile files are refused before anything is trusted.
  std::vector<uint8_t> good = make(24, 2, 0, {}, rgb24);
  // Patches a copy of a file that was accepted above, so each refusal made with it comes from that
  // one change.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
    return b;
  };
  struct Refusal {
    const char* name;
    std::vector<uint8_t> file;
  };
  // Rows end in 2 bytes of padding, so cutting 3 also takes a byte of the last pixel. The wide one
  // stores 0x3B9ACA00, which is 1000000000. The smallest height is -2147483648, whose negation
  // does not fit in 32 signed bits. The two 0xFFFF values point far beyond the 70 bytes of the
  // file.
  std::vector<Refusal> refusals = {
      {"no signature", with(0, {'X', 'M'})},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"no width", with(18, {0, 0, 0, 0})},
      {"a billion pixels wide", with(18, {0, 0xCA, 0x9A, 0x3B})},
      {"the smallest height", with(22, {0, 0, 0, 0x80})},
      {"7 bits per pixel", with(28, {7})},
      {"JPEG inside", with(30, {4})},
      {"a header past the end", with(14, {0xFF, 0xFF, 0, 0})},
      {"pixels past the end", with(10, {0xFF, 0xFF, 0, 0})},
  };
  for (const Refusal& r : refusals) {
    Image image;
    std::string error;
    EXPECT_FALSE(DecodeBmp(r.file.data(), r.file.size(), image, error)) << r.name;
    // A refusal must also say why.
    EXPECT_FALSE(error.empty()) << r.name;
  }
  std::string error;
  Image image;
  // The eight signature bytes are correct and only two bytes follow, so the PNG decoder has to
  // fail after the signature, not on it.
  const uint8_t notPng[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0};
  EXPECT_FALSE(DecodePng(notPng, sizeof notPng, image, error));
  EXPECT_FALSE(DecodeJpeg(notPng, sizeof notPng, image, error));
}

}  // namespace
}  // namespace tw::screen
