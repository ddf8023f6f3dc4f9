// Reading and writing image files by the format their name asks for.
#include <algorithm>

#include "commands/screen/image_files.h"
#include "fileio/atomic_file.h"
#include "fileio/whole_file.h"

namespace tw::screen {

namespace {

// Only a dot after the last slash counts, so "/shots.v2/screen" gives an empty string and
// "/a/B.PNG" gives ".png". The dot stays part of the result.
std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of a non-ASCII name can be where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

// A compressed file of the largest image allowed stays well below this.
constexpr uint64_t kMaxImageFileBytes = 1ull << 30;

}  // namespace

// The content is not looked at here. A name without an extension, or with an unknown one such as
// ".gif", goes down the bitmap path.
ImageFormat FormatOfName(const std::string& path) {
  std::string ext = LowerExtension(path);
  if (ext == ".png") return ImageFormat::Png;
  if (ext == ".jpg" || ext == ".jpeg") return ImageFormat::Jpeg;
  return ImageFormat::Bmp;
}

bool LoadImageFile(const std::string& path, Image& out, std::string& error) {
  fileio::ReadResult file = fileio::ReadWholeFile(path, kMaxImageFileBytes);
  if (!file.ok()) {
    error = "cannot read " + path;
    return false;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(file.bytes.data());
  switch (FormatOfName(path)) {
    case ImageFormat::Png:
      return DecodePng(data, file.bytes.size(), out, error);
    case ImageFormat::Jpeg:
      return DecodeJpeg(data, file.bytes.size(), out, error);
    // Leaves the switch for the bitmap decoder below, so that the function ends in a return
    // whatever value the enum holds.
    case ImageFormat::Bmp:
      break;
  }
  return DecodeBmp(data, file.bytes.size(), out, error);
}

// The format comes from the caller and is not checked against the name. Encoding finishes in
// memory before the path is touched, so a failed encoding leaves an existing file as it was.
bool SaveImageFile(const std::string& path, ImageFormat format, const Image& image, std::string& error) {
  std::vector<uint8_t> bytes;
  switch (format) {
    case ImageFormat::Bmp:
      bytes = EncodeBmp(image);
      break;
    case ImageFormat::Png:
      if (!EncodePng(image, bytes, error)) return false;
      break;
    case ImageFormat::Jpeg:
      if (!EncodeJpeg(image, bytes, error)) return false;
      break;
  }
  // A new picture gets the rights of any new file (0666 less the umask), as downloads do.
  fileio::AtomicWriteOptions options;
  options.newFileMode = 0666;
  options.applyUmask = true;
  fileio::IoResult written = fileio::WriteFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options);
  if (!written.ok()) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tw::screen
