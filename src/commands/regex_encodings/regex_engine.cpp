// A small wrapper around PCRE2 (8-bit code units, UTF mode).
#define PCRE2_CODE_UNIT_WIDTH 8
#include "commands/regex_encodings/regex_engine.h"

#include <pcre2.h>

#include "interp/text.h"

namespace tw {

namespace {

std::string ErrorText(int code) {
  PCRE2_UCHAR buf[256];
  int n = pcre2_get_error_message(code, buf, sizeof buf);
  if (n < 0) return "PCRE2 error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// Byte length of the character starting at s[i] (1 for a stray continuation or invalid byte).
size_t CharLength(std::string_view s, size_t i) {
  size_t j = i + 1;
  unsigned char lead = static_cast<unsigned char>(s[i]);
  if (lead >= 0xC0)
    while (j < s.size() && j - i < 4 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
  return j - i;
}

// The largest stack machine code may use; it is reserved, not committed, until it is needed.
constexpr size_t kJitStackMax = 8 * 1024 * 1024;

}  // namespace

struct Regex::Impl {
  pcre2_code* code = nullptr;
  // The same pattern compiled to treat bytes that are not valid UTF-8 as characters that never
  // match; made when a subject first needs it.
  pcre2_code* lenientCode = nullptr;
  std::string pattern;
  uint32_t flags = 0;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jitStack = nullptr;
  bool jit = false;

  ~Impl() {
    if (jitStack) pcre2_jit_stack_free(jitStack);
    if (context) pcre2_match_context_free(context);
    if (lenientCode) pcre2_code_free(lenientCode);
    if (code) pcre2_code_free(code);
  }

  void Jit(pcre2_code* c) {
    if (pcre2_jit_compile(c, PCRE2_JIT_COMPLETE) != 0) return;
    if (!jitStack) {
      jitStack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
      if (jitStack) pcre2_jit_stack_assign(context, nullptr, jitStack);
    }
  }

  pcre2_code* Lenient() {
    if (!lenientCode) {
      int errorCode = 0;
      PCRE2_SIZE errorOffset = 0;
      lenientCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                  flags | PCRE2_MATCH_INVALID_UTF, &errorCode, &errorOffset, nullptr);
      // Machine code walks such subjects in one pass; the interpreter re-checks the rest of
      // the subject on every call.
      if (lenientCode) Jit(lenientCode);
    }
    return lenientCode;
  }
};

std::string_view RegexMatch::Group(std::string_view subject, size_t n) const {
  if (n >= groupCount()) return {};
  size_t s = ovector[2 * n];
  size_t e = ovector[2 * n + 1];
  if (s == kUnset || e == kUnset || e < s || e > subject.size()) return {};
  return subject.substr(s, e - s);
}

Regex::~Regex() = default;

std::unique_ptr<Regex> Regex::Compile(std::string_view pattern, const RegexOptions& options,
                                      RegexCompileError& error) {
  uint32_t flags = PCRE2_UTF | PCRE2_UCP;
  if (options.caseless) flags |= PCRE2_CASELESS;
  if (options.dotAll) flags |= PCRE2_DOTALL;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                                   &errorCode, &errorOffset, nullptr);
  if (!code) {
    error.message = ErrorText(errorCode);
    size_t off = errorOffset <= pattern.size() ? errorOffset : pattern.size();
    error.offset = CodePointCount(pattern.substr(0, off));
    return nullptr;
  }
  std::unique_ptr<Regex> re(new Regex());
  re->m_impl = std::make_unique<Impl>();
  re->m_impl->code = code;
  re->m_impl->pattern = std::string(pattern);
  re->m_impl->flags = flags;
  re->m_impl->context = pcre2_match_context_create(nullptr);
  if (options.matchLimit) pcre2_set_match_limit(re->m_impl->context, options.matchLimit);
  if (options.depthLimit) pcre2_set_depth_limit(re->m_impl->context, options.depthLimit);
  uint32_t captures = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  re->m_captureCount = captures;
  return re;
}

int Regex::GroupNumber(std::string_view name) const {
  std::string n(name);
  int r = pcre2_substring_number_from_name(m_impl->code, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
  return r > 0 ? r : -1;
}

void Regex::EnableJit() {
  if (m_impl->jit) return;
  m_impl->Jit(m_impl->code);
  m_impl->jit = true;
}

RegexScanStatus Regex::ForEachMatch(std::string_view subject,
                                    const std::function<bool(const RegexMatch&)>& onMatch) const {
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(m_impl->code, nullptr), &pcre2_match_data_free);
  if (!data) return {false, "out of memory"};
  auto subj = reinterpret_cast<PCRE2_SPTR>(subject.data());
  pcre2_code* code = m_impl->code;
  // The first call checks that the whole subject is valid UTF-8; later calls skip the check,
  // which would otherwise read the rest of the subject again for every match.
  uint32_t utfCheck = 0;
  RegexMatch match;
  size_t start = 0;
  while (start <= subject.size()) {
    int rc = pcre2_match(code, subj, subject.size(), start, utfCheck, data.get(), m_impl->context);
    if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21 && code == m_impl->code) {
      code = m_impl->Lenient();
      if (!code) return {false, ErrorText(rc)};
      continue;
    }
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)  // the interpreter keeps its frames on the heap
      rc = pcre2_match(code, subj, subject.size(), start, utfCheck | PCRE2_NO_JIT, data.get(), m_impl->context);
    utfCheck = PCRE2_NO_UTF_CHECK;
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) return {false, ErrorText(rc)};
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
    uint32_t pairs = pcre2_get_ovector_count(data.get());
    match.ovector.assign(ov, ov + 2 * pairs);
    size_t s = match.ovector[0];
    size_t e = match.ovector[1];
    // \K inside a look-around could report a match that ends before it starts.
    if (e < s) return {false, "\\K made a match end before its start"};
    if (!onMatch(match)) break;
    auto oneCharOn = [&](size_t at) { return at < subject.size() ? at + CharLength(subject, at) : at + 1; };
    size_t next = s == e ? oneCharOn(e) : e;
    start = next > start ? next : oneCharOn(start);
  }
  return {};
}

}  // namespace tw
