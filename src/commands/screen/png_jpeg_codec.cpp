// PNG through libpng and JPEG through libjpeg, in memory. Both libraries report errors by
// longjmp: nothing with a destructor is created between setjmp and the library calls.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "commands/screen/image_files.h"

namespace tw::screen {

namespace {

// A read cursor over bytes owned by the caller. `at` never passes `size`, which keeps the
// subtraction in ReadPngBytes from wrapping.
struct PngReader {
  const uint8_t* data;
  size_t size, at;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  // Compares with what remains instead of adding `count` to `at`, which could overflow. With size
  // 100 and at 90, a request for 16 bytes finds 10 left and fails. png_error does not return,
  // because PngError jumps, so the copy below runs only when enough bytes are there.
  if (r->size - r->at < count) png_error(png, "the file ends early");
  std::memcpy(out, r->data + r->at, count);
  r->at += count;
}

// libpng hands over the file in pieces of varying size; each is appended, so the vector must be
// empty before the first one. EncodePng clears it.
void WritePngBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

void PngWarning(png_structp, png_const_charp) {}
// Quiet: the caller reports the failure in its own words.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// `manager` must stay the first member: libjpeg knows only a pointer to it, and JpegErrorExit
// casts that pointer back to the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which ends the process. It must not return, since libjpeg
// does not expect to go on after an error. The text is formatted before the jump, while the
// details are still in `info`.
void JpegErrorExit(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, e->message);
  std::longjmp(e->jump, 1);
}

// Takes both warnings and trace messages. libjpeg carries on after a warning, so a file with
// damage it can bridge still decodes as a success.
void JpegQuiet(j_common_ptr, int) {}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Image& out, std::string& error) {
  // The size test comes first because png_sig_cmp reads 8 bytes.
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    error = "not a PNG file";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "out of memory";
    return false;
  }
  // Starts at 0: the signature test consumed nothing, and libpng reads those 8 bytes again itself.
  PngReader reader{data, size, 0};
  // Held through plain pointers set before setjmp and not changed after it, so they are still
  // valid after a jump and are deleted at the single exit below.
  std::vector<uint8_t>* rowBuffer = new std::vector<uint8_t>();
  std::vector<png_bytep>* rows = new std::vector<png_bytep>();
  const char* failure = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    failure = "a damaged PNG file";
  } else {
    png_set_read_fn(png, &reader, ReadPngBytes);
    // Limits each side, while the check below limits the area: 16384 x 2025 is exactly
    // kMaxImagePixels and passes, 16384 x 2026 does not.
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (uint64_t(width) * height > kMaxImagePixels || width == 0 || height == 0) {
      failure = "a PNG image too large or empty";
    } else {
      // Everything becomes 8-bit RGB(A): palettes expanded, grey made colour, 16 bits cut.
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_gray_to_rgb(png);
      png_set_packing(png);
      int passes = png_set_interlace_handling(png);
      // Must follow the transformations above. Only then do the channel count and row size
      // describe the converted rows: a 100 pixel wide palette image with transparency reports 4
      // channels and 400 bytes, not 1 and 100.
      png_read_update_info(png, info);
      size_t channels = png_get_channels(png, info);
      size_t rowBytes = png_get_rowbytes(png, info);
      if (channels < 3 || rowBytes < size_t(width) * channels) {
        failure = "a PNG layout this engine does not read";
      } else {
        rowBuffer->assign(rowBytes * height, 0);
        rows->resize(height);
        for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = rowBuffer->data() + rowBytes * y;
        (void)passes;
        // Needs the pointers to all rows at once, since an interlaced file fills the picture in
        // several passes. `out` is assigned only afterwards, so a file that fails up to here
        // leaves it unchanged.
        png_read_image(png, rows->data());
        out = Image(int(width), int(height));
        for (png_uint_32 y = 0; y < height; ++y) {
          const uint8_t* src = (*rows)[y];
          uint32_t* dst = out.Row(int(y));
          // Stepping by `channels` skips an alpha byte if there is one; the colour is taken as
          // stored, without blending. Bytes 11 22 33 (hex) become 0x00112233.
          for (png_uint_32 x = 0; x < width; ++x, src += channels)
            dst[x] = uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
        }
      }
    }
  }
  // Success, a refused image and a jump out of libpng all meet here, so the cleanup is written
  // once.
  png_destroy_read_struct(&png, &info, nullptr);
  delete rowBuffer;
  delete rows;
  if (failure) {
    error = failure;
    return false;
  }
  return true;
}

bool EncodePng(const Image& image, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  // One unpadded RGB row, used again for each line. It is built before setjmp, so a jump does not
  // skip its destructor.
  std::vector<uint8_t> row(size_t(image.width) * 3);
  bool ok = true;
  if (setjmp(png_jmpbuf(png))) {
    ok = false;
  } else {
    png_set_write_fn(png, &out, WritePngBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);  // screens compress well already at low levels
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
      const uint32_t* src = image.Row(y);
      // Splits 0x00RRGGBB into the byte order PNG wants: 0x00112233 is written as 11 22 33. The
      // top byte is dropped.
      for (int x = 0; x < image.width; ++x) {
        row[3 * x] = uint8_t(src[x] >> 16);
        row[3 * x + 1] = uint8_t(src[x] >> 8);
        row[3 * x + 2] = uint8_t(src[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) error = "libpng could not encode the image";
  return ok;
}

bool DecodeJpeg(const uint8_t* data, size_t size, Image& out, std::string& error) {
  jpeg_decompress_struct info{};
  JpegError jerr{};
  // The error manager has to be in place before jpeg_create_decompress, which may already report
  // errors through it. jpeg_std_error fills in the defaults, so the two replacements must come
  // after it.
  info.err = jpeg_std_error(&jerr.manager);
  jerr.manager.error_exit = JpegErrorExit;
  jerr.manager.emit_message = JpegQuiet;
  std::vector<uint8_t>* row = new std::vector<uint8_t>();
  bool ok = false;
  if (setjmp(jerr.jump)) {
    error = std::string("a damaged JPEG file: ") + jerr.message;
  } else {
    jpeg_create_decompress(&info);
    // libjpeg reads straight from `data`, which must stay valid until decoding ends.
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // The header alone gives the size, so an image too large is refused before any pixel memory is
    // allocated. The product is taken in 64 bits because two 32-bit sides could overflow.
    if (uint64_t(info.image_width) * info.image_height > kMaxImagePixels) {
      error = "a JPEG image too large";
    } else {
      // Set after jpeg_read_header, which chooses a default, and before decompression starts. It
      // makes grey files arrive as three bytes per pixel too, as the row size and the loop below
      // assume.
      info.out_color_space = JCS_RGB;
      jpeg_start_decompress(&info);
      row->assign(size_t(info.output_width) * 3, 0);
      // `out` is replaced before the rows are read, so after a failure further on it may hold a
      // partly filled picture. Callers should use it only when the result is true.
      out = Image(int(info.output_width), int(info.output_height));
      while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row->data()};
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        int y = int(info.output_scanline);
        jpeg_read_scanlines(&info, rows, 1);
        uint32_t* dst = out.Row(y);
        for (JDIMENSION x = 0; x < info.output_width; ++x)
          dst[x] = uint32_t((*row)[3 * x]) << 16 | uint32_t((*row)[3 * x + 1]) << 8 | (*row)[3 * x + 2];
      }
      jpeg_finish_decompress(&info);
      ok = true;
    }
  }
  jpeg_destroy_decompress(&info);
  delete row;
  return ok;
}

bool EncodeJpeg(const Image& image, std::vector<uint8_t>& out, std::string& error) {
  jpeg_compress_struct info{};
  JpegError jerr{};
  info.err = jpeg_std_error(&jerr.manager);
  jerr.manager.error_exit = JpegErrorExit;
  unsigned char* buffer = nullptr;
  unsigned long bytes = 0;
  std::vector<uint8_t>* row = new std::vector<uint8_t>(size_t(image.width) * 3);
  bool ok = false;
  if (setjmp(jerr.jump)) {
    error = std::string("libjpeg could not encode the image: ") + jerr.message;
  } else {
    jpeg_create_compress(&info);
    // With a null buffer and size 0, libjpeg allocates the output with malloc and enlarges it as
    // needed, hence std::free below.
    jpeg_mem_dest(&info, &buffer, &bytes);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, so that must be set first. It also supplies the
    // default quality.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which makes it the loop counter.
    while (info.next_scanline < info.image_height) {
      const uint32_t* src = image.Row(int(info.next_scanline));
      for (int x = 0; x < image.width; ++x) {
        (*row)[3 * x] = uint8_t(src[x] >> 16);
        (*row)[3 * x + 1] = uint8_t(src[x] >> 8);
        (*row)[3 * x + 2] = uint8_t(src[x]);
      }
      JSAMPROW rows[1] = {row->data()};
      jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Only after jpeg_finish_compress do `buffer` and `bytes` describe the complete file. `out` is
    // not touched before this point.
    out.assign(buffer, buffer + bytes);
    ok = true;
  }
  jpeg_destroy_compress(&info);
  std::free(buffer);
  delete row;
  return ok;
}

}  // namespace tw::screen
