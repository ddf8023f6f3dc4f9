// The script cipher.
#include "startup/script_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "interp/text.h"
#include "startup/rc4.h"

#ifndef TARNWICK_CIPHER_PASSPHRASE
#error "the build must define TARNWICK_CIPHER_PASSPHRASE"
#endif

namespace tw::startup {

std::string_view BuildPassphrase() { return TARNWICK_CIPHER_PASSPHRASE; }

std::string ScriptKey(std::string_view passphrase) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(passphrase.data(), passphrase.size(), digest, &len, EVP_sha1(), nullptr) != 1 || len != 20)
    throw std::runtime_error("SHA-1 is not available");
  std::string key(reinterpret_cast<const char*>(digest), len);
  OPENSSL_cleanse(digest, sizeof digest);
  return key;
}

std::string EncipherScript(std::string_view bytes, std::string_view passphrase) {
  std::string key = ScriptKey(passphrase);
  std::string out = Rc4Transform(key, bytes);
  OPENSSL_cleanse(key.data(), key.size());
  return out;
}

std::string DecipherScript(std::string_view payload, std::string_view passphrase) {
  return EncipherScript(payload, passphrase);
}

std::vector<std::string> DecipherScriptLines(std::string_view payload, std::string_view passphrase) {
  std::string plain = DecipherScript(payload, passphrase);
  std::vector<std::string> lines = SplitLines(DecodeTextFile(plain));
  OPENSSL_cleanse(plain.data(), plain.size());
  return lines;
}

}  // namespace tw::startup
