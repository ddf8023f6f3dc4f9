// The script container: named byte strings ("tags") appended to an executable file and found
// again by searching the whole file for their markers.
//
// A tag named N is the open marker (four bytes "so!#" upper-cased, then N upper-cased), the raw
// payload, and the close marker (the same with "eo!#"). Names are upper-cased (ASCII letters only)
// before use, so callers may write them in any case. The engine's own code and data must hold the
// markers only in lower case: they are built at run time, so the upper-case markers occur nowhere
// in the engine's file but in appended tags.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "startup/file_io.h"

namespace tw::startup {

// Tags the engine writes and reads.
inline constexpr std::string_view kScriptTag = "script1";
inline constexpr std::string_view kCommandLineTag = "commandline";
inline constexpr std::string_view kDateTag = "cdt";
inline constexpr std::string_view kIconTag = "icon";  // the packaged application icon

std::string OpenMarker(std::string_view name);
std::string CloseMarker(std::string_view name);

// The payload of tag `name` in `image`: the bytes after the first open marker up to the first
// close marker of the whole image (searched from the image's start). Empty when the close marker
// is missing or lies before the end of the open marker; nullopt when the open marker is absent.
std::optional<std::string_view> FindTag(std::string_view image, std::string_view name);

// A whole executable file held in memory. Every operation on an empty image first loads the
// engine's own executable (`selfPath`).
class ContainerImage {
 public:
  explicit ContainerImage(std::string selfPath = "/proc/self/exe") : m_selfPath(std::move(selfPath)) {}

  // Replaces the image by the file's whole content.
  IoStatus Load(const std::string& path);
  // Sets `payload` when the tag is present (possibly to empty); leaves it unchanged when absent.
  IoStatus ReadTag(std::string_view name, std::string& payload);
  // Appends open marker, payload and close marker.
  IoStatus AppendTag(std::string_view name, std::string_view payload);
  // Appends a tag whose payload is the file's whole content.
  IoStatus AppendTagFromFile(std::string_view name, const std::string& path);
  // Writes the whole image to `path` atomically (fileio/atomic_file.h): a new file gets `mode`
  // less the umask, a replaced one keeps its mode; a symbolic link at `path` is replaced, not
  // followed. An image that stays empty writes nothing.
  IoStatus Save(const std::string& path, mode_t mode = 0666);

  const std::string& bytes() const { return m_image; }

 private:
  IoStatus LoadSelfIfEmpty();
  std::string m_selfPath;
  std::string m_image;
};

}  // namespace tw::startup
