// Script packaging.
#include "startup/packaging.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "fileio/atomic_file.h"
#include "fileio/file_identity.h"
#include "fileio/live_temp_files.h"
#include "fileio/whole_file.h"
#include "startup/command_line_codec.h"
#include "startup/container.h"
#include "startup/icon_file.h"
#include "startup/script_cipher.h"
#include "startup/temp_file.h"

extern char** environ;

namespace tw::startup {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// A destination without a folder part counts as having no folder.
bool DestinationFolderExists(const std::string& destination) {
  size_t slash = destination.rfind('/');
  if (slash == std::string::npos) return false;
  return IsDirectory(slash == 0 ? "/" : destination.substr(0, slash));
}

std::string Today() {
  char buf[16];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

// The destination must be runnable: a replaced file keeps its mode, so add execute wherever
// read is allowed.
IoStatus MakeExecutable(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return IoStatus::FromErrno("Cannot read the mode of", path);
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = mode | ((mode & 0444) >> 2);
  if (wanted != mode && ::fchmod(fd, wanted) != 0) return IoStatus::FromErrno("Cannot make executable", path);
  return {};
}

// Writes the image to the destination through a temporary file beside it: a failure (a full
// disk) leaves an old destination as it was, and a symbolic link there is replaced, not followed.
IoStatus SaveExecutable(const std::string& image, const std::string& destination) {
  fileio::AtomicWriteOptions options;
  options.links = fileio::Links::ReplaceLink;
  options.newFileMode = 0777;
  options.applyUmask = true;
  fileio::AtomicStart out = fileio::AtomicFile::Begin(destination, options);
  if (!out.ok()) return IoStatus::From("Cannot write", destination, out);
  if (IoStatus s = IoStatus::From("Cannot write", destination, out.file->Append(image)); !s.ok()) return s;
  if (IoStatus s = MakeExecutable(out.file->fd(), destination); !s.ok()) return s;
  return IoStatus::From("Cannot write", destination, out.file->Commit());
}

// Runs the optional packer "upx" beside the engine on the destination and waits for it. A
// packer that cannot be started leaves the result uncompressed.
void RunPacker(const std::string& engineDir, const std::string& destination) {
  std::string packer = engineDir + "/upx";
  if (!Exists(packer)) return;
  std::vector<std::string> argStore = {packer, "-9", "-qqq", "--force", destination};
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, packer.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

int Fail(platform::Ui& ui, const IoStatus& s) {
  ui.MessageDlg(s.error, platform::BoxType::Error, platform::kButtonOK);
  return 1;
}

}  // namespace

PackagingRequest ParsePackagingRequest(const std::vector<std::string>& args, std::string_view commandLine) {
  PackagingRequest r;
  if (args.size() > 2) r.source = args[2];
  if (args.size() > 3) r.destination = args[3];
  if (size_t p = commandLine.find("-OPTS:"); p != std::string_view::npos) {
    r.hasOptions = true;
    std::string_view text = commandLine.substr(p + 6);
    if (size_t q = text.find("-ICON:"); q != std::string_view::npos) {
      r.iconFile = text.substr(q + 6);
      text = text.substr(0, q);
    }
    r.optionText = text;
  }
  // Only a whole argument asks for the deletion: "-DEL" inside a path or an option value (say
  // /MODEL=X-DELUXE) must not delete the user's script.
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] == "-DEL") r.deleteSource = true;
  r.quiet = commandLine.find("-QUIET") != std::string_view::npos;
  return r;
}

int Package(const PackagingRequest& r, const PackagingEnvironment& env, platform::Ui& ui) {
  if (!DestinationFolderExists(r.destination)) {
    ui.MessageDlg(kNoDestinationFolder, platform::BoxType::Error, platform::kButtonOK);
    return 1;
  }
  if (!Exists(r.source)) {
    if (!r.quiet)
      ui.MessageDlg("Error: " + r.source + " does not exist.", platform::BoxType::Error, platform::kButtonOK);
    return 1;
  }
  // Packaging a script onto itself would replace it (and -DEL then delete the result).
  if (fileio::SameFile(r.source, r.destination))
    return Fail(ui, IoStatus{std::string(kDestinationIsSource) + r.destination});

  // Ctrl+C or a termination request now removes the temporary files before the process ends.
  fileio::TempCleanupOnSignals cleanup;

  // Everything is read and checked before anything is created.
  std::string source;
  if (IoStatus s = ReadFileBytes(r.source, source, fileio::kScriptFileLimit); !s.ok()) return Fail(ui, s);
  std::string icon;
  bool useIcon = false;
  if (r.hasOptions && !r.iconFile.empty()) {
    if (IoStatus s = ReadFileBytes(r.iconFile, icon, kIconReadLimit); !s.ok()) return Fail(ui, s);
    if (icon.size() > kIconSizeLimit) ui.PlainMessage(kIconTooLarge);
    useIcon = IconFileValid(icon);
    if (!useIcon) ui.PlainMessage(kIconInvalid);
  }

  ContainerImage image(env.engineFile);
  if (IoStatus s = image.Load(env.engineFile); !s.ok()) return Fail(ui, s);

  // The enciphered script passes through a private temporary file, removed on every path.
  std::string scriptPayload;
  {
    std::optional<TempFile> temp = TempFile::Create(env.engineDir);
    if (!temp) return Fail(ui, IoStatus::FromErrno("Cannot create a temporary file in", TempFolder()));
    if (IoStatus s = WriteAll(temp->fd(), EncipherScript(source), temp->path()); !s.ok()) return Fail(ui, s);
    if (IoStatus s = ReadFileBytes(temp->path(), scriptPayload, fileio::kScriptFileLimit); !s.ok())
      return Fail(ui, s);
  }

  // With an icon the command-line tag is written even when empty.
  IoStatus s = image.AppendTag(kScriptTag, scriptPayload);
  if (s.ok() && r.hasOptions) s = image.AppendTag(kCommandLineTag, EncodeCommandLine(r.optionText));
  if (s.ok()) s = image.AppendTag(kDateTag, Today());
  if (s.ok() && useIcon) s = image.AppendTag(kIconTag, icon);
  if (s.ok()) s = SaveExecutable(image.bytes(), r.destination);
  if (!s.ok()) return Fail(ui, s);

  RunPacker(env.engineDir, r.destination);

  if (r.deleteSource) ::unlink(r.source.c_str());
  if (!r.quiet)
    ui.MessageDlg("Created: " + r.destination, platform::BoxType::Information, platform::kButtonOK);
  return 0;
}

}  // namespace tw::startup
