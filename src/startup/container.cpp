// The script container.
#include "startup/container.h"

#include "fileio/atomic_file.h"
#include "interp/text.h"

namespace tw::startup {

namespace {

// The name "cdt" with the open prefix gives "SO!#CDT"; writing and searching both build their
// markers here, so they agree whatever the caller's case.
std::string Marker(std::string_view lowerPrefix, std::string_view name) {
  std::string m(lowerPrefix);
  m += name;
  return UpperAscii(m);
}

}  // namespace

std::string OpenMarker(std::string_view name) { return Marker("so!#", name); }
std::string CloseMarker(std::string_view name) { return Marker("eo!#", name); }

// The view points into `image` and is good only while those bytes stay unchanged. For
// "SO!#CDTabcEO!#CDT", start is 7, c is 10 and the payload is the 3 bytes between.
std::optional<std::string_view> FindTag(std::string_view image, std::string_view name) {
  const std::string open = OpenMarker(name);
  const std::string close = CloseMarker(name);
  size_t a = image.find(open);
  if (a == std::string_view::npos) return std::nullopt;
  size_t start = a + open.size();
  size_t c = image.find(close);
  // Without the `c < start` test the unsigned c - start would wrap to a huge length.
  if (c == std::string_view::npos || c < start) return std::string_view{};
  return image.substr(start, c - start);
}

IoStatus ContainerImage::Load(const std::string& path) { return ReadFileBytes(path, m_image); }

IoStatus ContainerImage::LoadSelfIfEmpty() {
  // An image already loaded or appended to is kept, so tags from several calls add up.
  if (!m_image.empty()) return {};
  return Load(m_selfPath);
}

IoStatus ContainerImage::ReadTag(std::string_view name, std::string& payload) {
  if (IoStatus s = LoadSelfIfEmpty(); !s.ok()) return s;
  // The payload is copied, so later appends to m_image cannot invalidate it.
  if (std::optional<std::string_view> p = FindTag(m_image, name)) payload.assign(*p);
  return {};
}

IoStatus ContainerImage::AppendTag(std::string_view name, std::string_view payload) {
  // The engine's bytes must be in place first, or the image would begin with the tag instead of
  // the executable.
  if (IoStatus s = LoadSelfIfEmpty(); !s.ok()) return s;
  m_image += OpenMarker(name);
  m_image += payload;
  m_image += CloseMarker(name);
  return {};
}

IoStatus ContainerImage::AppendTagFromFile(std::string_view name, const std::string& path) {
  std::string payload;
  // Reading before appending leaves the image untouched when the file cannot be read.
  if (IoStatus s = ReadFileBytes(path, payload); !s.ok()) return s;
  return AppendTag(name, payload);
}

IoStatus ContainerImage::Save(const std::string& path, mode_t mode) {
  if (IoStatus s = LoadSelfIfEmpty(); !s.ok()) return s;
  if (m_image.empty()) return {};
  fileio::AtomicWriteOptions options;
  options.links = fileio::Links::ReplaceLink;
  options.newFileMode = mode;
  options.applyUmask = true;
  return IoStatus::From("Cannot write", path, fileio::WriteFileAtomically(path, m_image, options));
}

}  // namespace tw::startup
