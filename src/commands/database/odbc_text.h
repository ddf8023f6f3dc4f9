// Text across the ODBC boundary: the engine's UTF-8 as the driver manager's UTF-16 and back, and
// the character type the driver manager converts with.
#pragma once

#include <locale.h>
#include <sql.h>

#include <string>
#include <string_view>

namespace tw::db {

// UTF-8 as NUL-terminated UTF-16 (SQLWCHAR); bytes that are not UTF-8 are read as Windows-1252,
// as everywhere in the engine.
std::basic_string<SQLWCHAR> ToSqlText(std::string_view utf8);
// Appends `count` UTF-16 units as UTF-8; a lone surrogate becomes U+FFFD.
void AppendSqlText(std::string& out, const SQLWCHAR* text, size_t count);

// While it lives, the calling thread converts characters as UTF-8 (C.UTF-8). The driver manager
// converts between the wide calls and drivers that only speak the narrow ones with the thread's
// character type, at every call; under the C locale it would cut every character to its low
// byte. The engine's text is UTF-8, so that is what those drivers are given.
class Utf8CharacterScope {
 public:
  Utf8CharacterScope();
  ~Utf8CharacterScope();
  Utf8CharacterScope(const Utf8CharacterScope&) = delete;
  Utf8CharacterScope& operator=(const Utf8CharacterScope&) = delete;

 private:
  locale_t m_previous = nullptr;
};

}  // namespace tw::db
