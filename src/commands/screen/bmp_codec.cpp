// Windows bitmap files: the reader of every uncompressed and run-length encoded kind, and the
// 24-bit writer.
#include <bit>
#include <cstring>

#include "commands/screen/image_files.h"

namespace tw::screen {

namespace {

// Reads bitmap files into 0xRRGGBB pixels with the top row first, and writes such pixels back as
// 24-bit files. The decoder validates the header, settles the channel masks or the palette, and
// then either expands run-length data into palette indices or unpacks fixed-size rows. Sizes and
// offsets come from the file, so each is compared with the buffer before the bytes behind it are
// read. Multi-byte fields are assembled from single bytes, which makes them independent of the
// machine's byte order and alignment.
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }
int32_t S32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

// One channel under `mask`, scaled to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  // An absent channel reads as 0; without this test the shift below would be by 32, which is
  // undefined for a 32-bit value.
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask >> shift);
  uint32_t v = (pixel & mask) >> shift;
  if (bits >= 8) return v >> (bits - 8);
  // Rounds to the nearest step so that full scale reaches 255: for 5 bits, 31 gives 255 and 16
  // gives (4080 + 15) / 31 = 132.
  return (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
}

bool Fail(std::string& error, const char* what) {
  error = std::string("not a bitmap this engine reads: ") + what;
  return false;
}

// Run-length encoded 8- and 4-bit bitmaps, into palette indices (bottom-up rows).
bool DecodeRle(const uint8_t* p, const uint8_t* end, int width, int height, int bits, std::vector<uint8_t>& indices) {
  // Pixels that the data skips or never reaches keep index 0.
  indices.assign(size_t(width) * size_t(height), 0);
  int x = 0, y = 0;
  // Pixels outside the picture are dropped but still advance x, so an overlong run does not spill
  // into the next row.
  auto put = [&](uint8_t v) {
    if (x < width && y < height) indices[size_t(y) * size_t(width) + size_t(x)] = v;
    ++x;
  };
  while (p + 2 <= end) {
    uint8_t count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      // A 4-bit run alternates between the two halves of the byte: count 5 with value 0x12 gives
      // 1, 2, 1, 2, 1.
      for (int i = 0; i < count; ++i) put(bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // delta
      if (p + 2 > end) return false;
      x += p[0];
      y += p[1];
      p += 2;
    } else {  // absolute run of `value` pixels, padded to 16 bits
      // Five 4-bit pixels occupy 3 bytes, and p then moves on by 4 because of the padding.
      size_t bytes = bits == 8 ? value : (size_t(value) + 1) / 2;
      if (size_t(end - p) < bytes) return false;
      for (int i = 0; i < value; ++i) put(bits == 8 ? p[i] : (i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 15));
      p += (bytes + 1) & ~size_t(1);
    }
    if (y >= height) return true;
  }
  return true;  // a missing end marker leaves the rest black
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, Image& out, std::string& error) {
  // 26 bytes cover the 14-byte file header and the smallest info header of 12, so the fixed fields
  // read next are present.
  if (size < 26 || data[0] != 'B' || data[1] != 'M') return Fail(error, "no \"BM\" signature");
  uint32_t pixelOffset = U32(data + 10);
  uint32_t headerSize = U32(data + 14);
  if (headerSize < 12 || size_t(14) + headerSize > size) return Fail(error, "a damaged header");
  const uint8_t* h = data + 14;
  // 64 bits wide, so negating a height of -2^31 further down cannot overflow.
  int64_t width, height;
  uint32_t bits, compression = 0, colours = 0;
  uint32_t masks[3] = {0, 0, 0};
  if (headerSize == 12) {  // OS/2 core header
    width = U16(h + 4);
    height = static_cast<int16_t>(U16(h + 6));
    bits = U16(h + 10);
  } else {
    if (headerSize < 16) return Fail(error, "a damaged header");
    width = S32(h + 4);
    height = headerSize >= 12 ? S32(h + 8) : 0;
    bits = headerSize >= 16 ? U16(h + 14) : 0;
    if (headerSize >= 20) compression = U32(h + 16);
    if (headerSize >= 36) colours = U32(h + 32);
    if (compression == 3 || compression == 6) {  // bit fields: in the header, or after a 40-byte one
      const uint8_t* m = headerSize >= 52 ? h + 40 : h + headerSize;
      if (size_t(m - data) + 12 > size) return Fail(error, "its colour masks are missing");
      masks[0] = U32(m);
      masks[1] = U32(m + 4);
      masks[2] = U32(m + 8);
    }
  }
  bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) return Fail(error, "no pixels");
  // Checked before anything is allocated for the pixels, so a damaged header cannot ask for a huge
  // picture.
  if (uint64_t(width) * uint64_t(height) > kMaxImagePixels) return Fail(error, "too large");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Fail(error, "an unknown number of bits per pixel");
  bool rle = compression == 1 || compression == 2;
  if (rle && !((compression == 1 && bits == 8) || (compression == 2 && bits == 4)))
    return Fail(error, "run-length encoding of the wrong depth");
  if (!rle && compression != 0 && compression != 3 && compression != 6)
    return Fail(error, "a compression it does not know (JPEG or PNG inside a bitmap)");
  // Without bit fields, 16-bit pixels hold 5 bits per channel and 32-bit pixels 8; these defaults
  // let both depths share the mask code below.
  if (compression == 0 && bits == 16) masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
  if (compression == 0 && bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if ((compression == 3 || compression == 6) && bits != 16 && bits != 32)
    return Fail(error, "colour masks on a depth without them");

  // The palette: after the header (and masks), 4 bytes an entry (3 for the OS/2 header).
  std::vector<uint32_t> palette;
  if (bits <= 8) {
    size_t entry = headerSize == 12 ? 3 : 4;
    size_t count = colours ? colours : (size_t(1) << bits);
    if (count > 256) count = 256;
    size_t at = 14 + size_t(headerSize) + (compression == 3 && headerSize < 52 ? 12 : 0);
    if (at > size) return Fail(error, "its palette is missing");
    // The palette ends where the pixels begin (or with the file).
    size_t paletteEnd = pixelOffset > at && pixelOffset <= size ? pixelOffset : size;
    count = std::min(count, (paletteEnd - at) / entry);
    // Sized for every index the depth can express, not for the entries in the file, so pixel
    // lookups need no range check; entries not stored are black.
    palette.assign(size_t(1) << bits, 0);
    for (size_t i = 0; i < count && i < palette.size(); ++i) {
      const uint8_t* c = data + at + i * entry;
      palette[i] = uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    }
  }
  if (pixelOffset >= size) return Fail(error, "its pixels are missing");
  const uint8_t* pixels = data + pixelOffset;
  const uint8_t* end = data + size;
  // From here on `out` is replaced even if a later check returns false.
  out = Image(int(width), int(height));

  if (rle) {
    if (topDown) return Fail(error, "a top-down run-length encoded bitmap");
    std::vector<uint8_t> indices;
    // The result is not used: data that breaks off mid-run still gives a picture of the pixels
    // decoded so far.
    DecodeRle(pixels, end, int(width), int(height), int(bits), indices);
    for (int64_t y = 0; y < height; ++y)
      for (int64_t x = 0; x < width; ++x)
        out.Row(int(height - 1 - y))[x] = palette[indices[size_t(y) * size_t(width) + size_t(x)]];
    return true;
  }

  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32 * 4 = 12 bytes.
  uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  if (stride * uint64_t(height) > uint64_t(end - pixels)) return Fail(error, "it is shorter than its pixels");
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* src = pixels + stride * uint64_t(row);
    uint32_t* dst = out.Row(int(topDown ? row : height - 1 - row));
    switch (bits) {
      case 24:
        for (int64_t x = 0; x < width; ++x, src += 3) dst[x] = uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
        break;
      case 32:
        // The common layout already matches the image's own, so only the top byte has to be
        // cleared; other masks go through Channel.
        if (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) {
          for (int64_t x = 0; x < width; ++x) dst[x] = U32(src + 4 * x) & 0xFFFFFF;
          break;
        }
        [[fallthrough]];
      case 16:
        for (int64_t x = 0; x < width; ++x) {
          uint32_t v = bits == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
          dst[x] = Channel(v, masks[0]) << 16 | Channel(v, masks[1]) << 8 | Channel(v, masks[2]);
        }
        break;
      default:  // 1, 4, 8: palette indices, most significant bits first
        for (int64_t x = 0; x < width; ++x) {
          uint64_t bit = uint64_t(x) * bits;
          // For 4 bits and x = 3, bit is 12: byte 1, shifted by 8 - 4 - 4 = 0, which is the low
          // half.
          uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          dst[x] = palette[index];
        }
        break;
    }
  }
  return true;
}

std::vector<uint8_t> EncodeBmp(const Image& image) {
  size_t stride = (size_t(image.width) * 3 + 3) & ~size_t(3);
  size_t pixelBytes = stride * size_t(image.height);
  // Zero filling supplies the row padding and the header fields not set below, among them
  // compression 0.
  std::vector<uint8_t> out(54 + pixelBytes, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, uint32_t(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(image.width));
  put32(22, uint32_t(image.height));
  put16(26, 1);
  put16(28, 24);
  put32(34, uint32_t(pixelBytes));
  put32(38, 2835);  // 72 dots per inch
  put32(42, 2835);
  for (int y = 0; y < image.height; ++y) {
    // A positive height in the header means bottom-up rows, so the top row of the image goes last.
    uint8_t* dst = out.data() + 54 + stride * size_t(image.height - 1 - y);
    const uint32_t* src = image.Row(y);
    for (int x = 0; x < image.width; ++x) {
      dst[3 * x] = uint8_t(src[x]);
      dst[3 * x + 1] = uint8_t(src[x] >> 8);
      dst[3 * x + 2] = uint8_t(src[x] >> 16);
    }
  }
  return out;
}

}  // namespace tw::screen
