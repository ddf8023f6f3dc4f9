// The script cipher.
#include "startup/script_cipher.h"

#include <sha1.h>
#include <string.h>

#include "interp/text.h"
#include "startup/rc4.h"

#ifndef TARNWICK_CIPHER_PASSPHRASE
#error "the build must define TARNWICK_CIPHER_PASSPHRASE"
#endif

namespace tw::startup {

// Turns a passphrase into a key and runs script bytes through the cipher under it. Each call
// derives the key afresh and starts a new key stream, so calls share no state and may come in any
// order. Digest, key and clear text buffers are wiped once used.
std::string_view BuildPassphrase() { return TARNWICK_CIPHER_PASSPHRASE; }

std::string ScriptKey(std::string_view passphrase) {
  // SHA-1 from libmd: light enough to link into every engine (OpenSSL's libcrypto is not).
  SHA1_CTX context;
  SHA1Init(&context);
  SHA1Update(&context, reinterpret_cast<const uint8_t*>(passphrase.data()), passphrase.size());
  uint8_t digest[SHA1_DIGEST_LENGTH];
  SHA1Final(digest, &context);
  std::string key(reinterpret_cast<const char*>(digest), sizeof digest);
  // explicit_bzero, because a plain memset of a buffer that is not read again may be optimised
  // away.
  explicit_bzero(digest, sizeof digest);
  explicit_bzero(&context, sizeof context);
  return key;
}

std::string EncipherScript(std::string_view bytes, std::string_view passphrase) {
  std::string key = ScriptKey(passphrase);
  std::string out = Rc4Transform(key, bytes);
  explicit_bzero(key.data(), key.size());
  return out;
}

std::string DecipherScript(std::string_view payload, std::string_view passphrase) {
  // The same key yields the same key stream, and XORing with it twice restores the bytes.
  return EncipherScript(payload, passphrase);
}

std::vector<std::string> DecipherScriptLines(std::string_view payload, std::string_view passphrase) {
  std::string plain = DecipherScript(payload, passphrase);
  std::vector<std::string> lines = SplitLines(DecodeTextFile(plain));
  // Wiped only now, as the lines are made from this buffer.
  explicit_bzero(plain.data(), plain.size());
  return lines;
}

}  // namespace tw::startup
