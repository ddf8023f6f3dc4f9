/* A heap-call counter preloaded into a program: at exit it writes how many times malloc,
   calloc, realloc and aligned allocation were called to the file named by MALLOC_COUNT_FILE. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

static unsigned long long g_calls;

void* malloc(size_t n) { ++g_calls; return __libc_malloc(n); }
void* calloc(size_t a, size_t b) { ++g_calls; return __libc_calloc(a, b); }
void* realloc(void* p, size_t n) { ++g_calls; return __libc_realloc(p, n); }
void* memalign(size_t a, size_t n) { ++g_calls; return __libc_memalign(a, n); }
void* aligned_alloc(size_t a, size_t n) { ++g_calls; return __libc_memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) {
  ++g_calls;
  *out = __libc_memalign(a, n);
  return *out ? 0 : 12;
}

__attribute__((destructor)) static void Report(void) {
  const char* path = getenv("MALLOC_COUNT_FILE");
  if (!path) return;
  FILE* f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "%llu\n", g_calls);
  fclose(f);
}
