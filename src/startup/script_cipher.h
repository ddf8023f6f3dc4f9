// The script cipher: a packaged script is enciphered with RC4 keyed by the SHA-1 digest of the
// build's passphrase. It hides a script from a casual look; it is not protection against anyone
// who has the engine (the passphrase is inside every engine built with it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw::startup {

// The passphrase this engine was built with (the build setting TARNWICK_CIPHER_PASSPHRASE). The
// packager and every engine that is to run its output must share it.
std::string_view BuildPassphrase();

// The 20-byte SHA-1 digest of the passphrase's bytes: the RC4 key.
std::string ScriptKey(std::string_view passphrase);

// Enciphers (or, being RC4, deciphers) script bytes; the result has the same length.
std::string EncipherScript(std::string_view bytes, std::string_view passphrase = BuildPassphrase());
std::string DecipherScript(std::string_view payload, std::string_view passphrase = BuildPassphrase());

// Deciphers a payload and loads it into lines by the script-file rules: a UTF-8 or UTF-16 LE/BE
// byte-order mark selects that encoding, otherwise UTF-8 with Windows-1252 for invalid bytes;
// lines end at CR LF, CR or LF.
std::vector<std::string> DecipherScriptLines(std::string_view payload,
                                             std::string_view passphrase = BuildPassphrase());

}  // namespace tw::startup
