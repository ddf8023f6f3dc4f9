#!/usr/bin/env bash
# Builds the Debian package from a release build of the engine alone (no sanitizers, no tests),
# unpacks it into an empty folder root with dpkg -x, and checks that the files are where the
# README says and that the installed engine runs an installed example.
set -u
src=$(cd "$1" && pwd)
build=$2                  # kept between runs, so a second run only rebuilds what changed
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/work} CCACHE_NOHASHDIR=1

start=$(date +%s)
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_SANITIZE=OFF \
  >"$root/.configure.log" 2>&1 || { cat "$root/.configure.log"; exit 1; }
ninja -C "$build" -j2 tarnwick >"$root/.build.log" 2>&1 || { tail -50 "$root/.build.log"; exit 1; }
rm -f "$build"/tarnwick_*.deb
(cd "$build" && cpack -G DEB) >"$root/.cpack.log" 2>&1 || { cat "$root/.cpack.log"; exit 1; }
deb=$(ls "$build"/tarnwick_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "no package made"; cat "$root/.cpack.log"; exit 1; }
echo "package built in $(( $(date +%s) - start )) s: $(basename "$deb")"

fail=0
dpkg -x "$deb" "$root/fs" || { echo "dpkg -x failed"; exit 1; }
expect_file() { [ -f "$root/fs/$1" ] || { echo "missing /$1"; fail=1; }; }
expect_file usr/bin/tarnwick
for m in net sound sheet accessibility; do expect_file usr/lib/tarnwick/libtarnwick_$m.so; done
expect_file usr/share/doc/tarnwick/examples/hello.scp
expect_file usr/share/doc/tarnwick/examples/desktop/type_into_editor.scp
[ -f "$src/docs/man/tarnwick.1" ] && expect_file usr/share/man/man1/tarnwick.1
[ -f "$src/editors/tarnwick.tmLanguage.json" ] && expect_file usr/share/tarnwick/tarnwick.tmLanguage.json
if [ -d "$src/docs/reference" ]; then
  for f in $(cd "$src/docs/reference" && find . -type f); do expect_file "usr/share/doc/tarnwick/reference/${f#./}"; done
fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libpcre2-8 libmd0 libx11 libodbc libcurl4 libgmime-3.0 libatspi2.0 libsndfile1 liborcus; do
  case "$depends" in *"$lib"*) ;; *) echo "Depends lacks $lib"; fail=1 ;; esac
done

out=$(cd "$root" && env -u DISPLAY "$root/fs/usr/bin/tarnwick" run "$root/fs/usr/share/doc/tarnwick/examples/hello.scp" /name=Debian 2>&1)
code=$?
case "$out" in
  "Hello, Debian!"*) ;;
  *) echo "the installed engine printed:"; echo "$out"; fail=1 ;;
esac
[ $code -eq 0 ] || { echo "the installed engine exited with $code"; fail=1; }
# The network library is found in ../lib/tarnwick: the request fails on the closed port, not for
# want of the library.
printf 'HTTPRequest>http://127.0.0.1:9/,,GET,,answer\r\n' > "$root/web.scp"
out=$(cd "$root" && env -u DISPLAY "$root/fs/usr/bin/tarnwick" run "$root/web.scp" 2>&1)
case "$out" in
  *"HTTPRequest http://127.0.0.1:9/"*) ;;
  *) echo "the installed engine's request printed:"; echo "$out"; fail=1 ;;
esac
case "$out" in *"not available"*) echo "the installed engine did not find its network library"; fail=1 ;; esac
"$root/fs/usr/bin/tarnwick" --version || fail=1
exit $fail
