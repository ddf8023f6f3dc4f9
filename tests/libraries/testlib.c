/* A shared library of ours that scripts call in the library tests. Every function writes what it
   was asked for; the life-cycle functions note their calls in the file named by TW_TESTLIB_LOG. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static void Note(const char* what) {
  const char* path = getenv("TW_TESTLIB_LOG");
  if (!path || !*path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s\n", what);
  fclose(f);
}

__attribute__((constructor)) static void Loaded(void) { Note("loaded"); }
__attribute__((destructor)) static void Unloaded(void) { Note("unloaded"); }

void tw_init(void) { Note("init"); }
void tw_final(void) { Note("final"); }
void tw_terminate(void) { Note("terminate"); }

int tw_add(int a, int b) { return a + b; }

/* Ten arguments: the last four travel on the stack. */
int tw_sum10(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j) {
  return a + b + c + d + e + f + g + h + i + j;
}

long tw_mul_long(long a, long b) { return a * b; }

/* Stores v through p and returns what p held before. */
int tw_swap_int(int* p, int v) {
  int old = *p;
  *p = v;
  return old;
}

long tw_swap_long(long* p, long v) {
  long old = *p;
  *p = v;
  return old;
}

double tw_scale(double x, int k) { return x * k; }

void tw_halve(double* p) { *p /= 2; }

/* Writes "Hello, NAME!" into buf and returns its length. */
int tw_greet(char* buf, const char* name) {
  sprintf(buf, "Hello, %s!", name);
  return (int)strlen(buf);
}

/* Writes n characters 'x' and the NUL after them: a buffer of fewer than n + 1 bytes overflows. */
int tw_fill(char* buf, int n) {
  memset(buf, 'x', (size_t)n);
  buf[n] = 0;
  return n;
}

/* Upper-cases ASCII letters in place; returns the length. */
int tw_upper(char* s) {
  int n = 0;
  for (; s[n]; ++n) s[n] = (char)toupper((unsigned char)s[n]);
  return n;
}

/* Writes wide text (beyond Latin-1 and beyond the 16-bit range) and returns its length. */
int tw_wide_greet(wchar_t* buf, const wchar_t* name) {
  wcscpy(buf, L"Grüße ");
  wcscat(buf, name);
  wcscat(buf, L" \u2713\U0001F600");
  return (int)wcslen(buf);
}

/* Reverses wide text in place. */
int tw_wide_reverse(wchar_t* s) {
  size_t n = wcslen(s);
  for (size_t i = 0; i < n / 2; ++i) {
    wchar_t t = s[i];
    s[i] = s[n - 1 - i];
    s[n - 1 - i] = t;
  }
  return (int)n;
}
