// Whether a shared library file may be loaded into the engine: a library another user could have
// put or changed (a packaged executable run from /tmp or a shared folder) is never loaded.
#pragma once

#include <string>

namespace tw::fileio {

// True when `path` (and, when it is a symbolic link, the link itself) and the folder holding it
// belong to root or to the engine's user, and neither file nor folder can be changed by every
// user (a sticky folder such as /tmp is fine for files of ours). Otherwise false, with `why`.
bool TrustedLibraryFile(const std::string& path, std::string& why);

// dlopen (RTLD_NOW | RTLD_LOCAL) of `path` when it exists and is trusted. nullptr otherwise:
// `error` says why, and stays empty when there is no such file.
void* OpenTrustedLibrary(const std::string& path, std::string& error);

}  // namespace tw::fileio
