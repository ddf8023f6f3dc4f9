// Image files the screen commands read and write: Windows bitmaps always; PNG (libpng) and JPEG
// (libjpeg) when the file name ends so. Every reader checks sizes before it allocates, so a
// damaged or hostile file is refused, never trusted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace tw::screen {

using platform::Image;

// Readers refuse images of more pixels than an 8K screen (7680 x 4320), which bounds the memory
// a small file (run-length encoded or compressed) can make the engine allocate to about 130 MB.
inline constexpr uint64_t kMaxImagePixels = uint64_t{7680} * 4320;

enum class ImageFormat { Bmp, Png, Jpeg };

// The format a file name asks for: ".png" PNG, ".jpg"/".jpeg" JPEG, anything else a bitmap.
ImageFormat FormatOfName(const std::string& path);

// Decoders of whole files in memory; false with `error` set (for people) when the bytes are no
// image of that format or one they cannot hold.
// Bitmaps: 1, 4, 8 (palette, also run-length encoded), 16, 24 and 32 bits per pixel, bottom-up
// and top-down, bit-field masks; the alpha channel is dropped.
bool DecodeBmp(const uint8_t* data, size_t size, Image& out, std::string& error);
bool DecodePng(const uint8_t* data, size_t size, Image& out, std::string& error);
bool DecodeJpeg(const uint8_t* data, size_t size, Image& out, std::string& error);

// Encoders: a 24-bit bottom-up bitmap, an 8-bit RGB PNG, a JPEG of libjpeg's default quality.
std::vector<uint8_t> EncodeBmp(const Image& image);
bool EncodePng(const Image& image, std::vector<uint8_t>& out, std::string& error);
bool EncodeJpeg(const Image& image, std::vector<uint8_t>& out, std::string& error);

// Reads an image file in the format its name asks for.
bool LoadImageFile(const std::string& path, Image& out, std::string& error);
// Writes `image` to `path` in `format`, replacing the file atomically.
bool SaveImageFile(const std::string& path, ImageFormat format, const Image& image, std::string& error);

}  // namespace tw::screen
