#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, replays the inputs kept in fuzz/regressions/<target>/,
# then fuzzes each target for a few seconds (default 20) from its seed inputs with a fixed seed,
# so that a run explores the same inputs on every machine (a faster machine only goes further).
# FUZZ_SEED changes the seed; FUZZ_KEEP_CORPUS=1 keeps and grows the corpus between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
seed=${FUZZ_SEED:-1}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF >/dev/null
ninja -C build-fuzz -j"$(nproc)" fuzz_targets
# Starting inputs for a target, besides the corpus it grows: the line-soup target starts from the
# script tests (real scripts, so it mutates arrays, loops and subroutines from the first second
# rather than growing inputs from a few bytes). Copied in sorted order, so runs stay repeatable.
seed_corpus() {
  local name=$1 dir=build-fuzz/seeds-$1
  case $name in
    line_soup_fuzz)
      rm -rf "$dir"; mkdir -p "$dir"
      find tests/scripts -name '*.scp' -not -path '*/fixtures/*' -size -64k | LC_ALL=C sort |
        while IFS= read -r f; do cp "$f" "$dir/$(echo "${f#tests/scripts/}" | tr / _)"; done
      echo "$dir" ;;
    bmp_fuzz|png_fuzz)
      # The screen tests' pictures: every bitmap and PNG kind they use.
      local ext=bmp; [ "$name" = png_fuzz ] && ext=png
      rm -rf "$dir"; mkdir -p "$dir"
      find tests/scripts/screen/fixtures -name "*.$ext" | LC_ALL=C sort | while IFS= read -r f; do cp "$f" "$dir/"; done
      echo "$dir" ;;
    form_text_fuzz)
      # Dialog form texts: nested objects and every kind of value, and a broken one.
      echo fuzz/seeds/form_text_fuzz ;;
    old_style_fuzz)
      # An old-style dialog block with every kind of line.
      echo fuzz/seeds/old_style_fuzz ;;
    mail_split_fuzz)
      # Messages of every shape the splitter meets: encodings, nested parts, odd names.
      echo fuzz/seeds/mail_split_fuzz ;;
    devtools_answer_fuzz)
      # A browser's answers: an evaluated value, an error, the page list.
      echo fuzz/seeds/devtools_answer_fuzz ;;
  esac
}
# The longest input a target is given (libFuzzer's default otherwise).
max_len() {
  case $1 in
    line_soup_fuzz) echo "-max_len=16384" ;;
  esac
}

status=0
for target in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$target")
  log=build-fuzz/$name.log
  kept=(fuzz/regressions/"$name"/*)
  if [ -e "${kept[0]}" ]; then
    echo "replaying ${#kept[@]} kept input(s) for $name"
    if ! "$target" -timeout=10 -rss_limit_mb=4096 "${kept[@]}" >"$log" 2>&1; then
      echo "$name FAILED on a kept input"; tail -40 "$log"; status=1; continue
    fi
  fi
  corpus=build-fuzz/corpus-$name
  [ "${FUZZ_KEEP_CORPUS:-0}" = 1 ] || rm -rf "$corpus"
  mkdir -p "$corpus"
  echo "fuzzing $name for ${seconds}s (seed $seed)"
  seeds=$(seed_corpus "$name")
  # shellcheck disable=SC2046 # max_len gives one word or none
  if ! "$target" -seed="$seed" -reload=0 -max_total_time="$seconds" -timeout=10 $(max_len "$name") \
       -rss_limit_mb=4096 -artifact_prefix=build-fuzz/ "$corpus" ${seeds:+"$seeds"} >"$log" 2>&1; then
    echo "$name FAILED"; tail -40 "$log"; status=1
  fi
done
[ $status -eq 0 ] && echo "fuzz targets: no crash, hang or leak"
exit $status
