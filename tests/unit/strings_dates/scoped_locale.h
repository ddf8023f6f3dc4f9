// Switches one locale category for the life of the object and restores it afterwards.
// Locales other than C are used when installed; to run the other rows of the locale tables on a
// machine without them, generate them (localedef -i de_DE -f UTF-8 DIR/de_DE.UTF-8) and set
// LOCPATH=DIR for the test run.
#pragma once

#include <clocale>
#include <string>

namespace tw::test {

class ScopedLocale {
 public:
  ScopedLocale(int category, const char* name) : m_category(category) {
    const char* old = std::setlocale(category, nullptr);
    m_old = old ? old : "C";
    m_ok = std::setlocale(category, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(m_category, m_old.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  // False when the locale is not installed (the category is unchanged then).
  bool ok() const { return m_ok; }

 private:
  int m_category;
  std::string m_old;
  bool m_ok = false;
};

}  // namespace tw::test
