#!/usr/bin/env bash
# The FTP commands end to end: scripts run by `tarnwick run` against pure-ftpd on a free port of
# 127.0.0.1 (plain and explicit TLS, passive and active), pyftpdlib (implicit TLS with client
# certificates), a listener that never answers and a server that drops transfers halfway;
# every server is stopped by PID at the end.
#   tests/net/ftp_tests.sh TARNWICK
set -u
engine=$(realpath "$1")
work=$(mktemp -d /tmp/tw-ftp.XXXXXX)
chmod 755 "$work"
here=$(dirname "$0")
. "$here/net_servers.sh"
. "$here/ftp_servers.sh"
cleanup() { stop_ftp_server; stop_servers; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
. "$here/script_runs.sh"
same_file() {  # same_file LABEL A B
  cmp -s "$2" "$3"; check "$1" $? "$2 and $3 differ: $(ls -l "$2" "$3" 2>&1)"
}

# Files on the server: three text files, one binary file, a folder.
start_ftp_server || exit 1
start_ftp_fault_server || exit 1
R=$FTP_ROOT
mkdir -p "$R/data" "$R/inbox" "$R/docs"
for n in one two three; do printf 'line of %s\nsecond line\n' "$n" > "$R/data/$n.txt"; done
head -c 1500000 /dev/urandom > "$R/data/blob.bin"
printf 'not a text file' > "$R/data/notes.md"
mkdir "$R/data/folder.txt"  # a folder matching the mask is not downloaded
[ "$(id -u)" -eq 0 ] && chown -R nobody:nogroup "$R"
S="127.0.0.1,$FTP_USER,$FTP_PASS,$FTP_PORT"
mkdir -p "$work/dl" "$work/dl2" "$work/up" "$work/one"
for n in a b c; do printf 'upload %s\n' "$n" > "$work/up/$n.txt"; done
head -c 700000 /dev/urandom > "$work/up/payload.bin"

# Downloads, passive and active: masks into a folder, a mask into one file, binary bytes.
run_script get "Let>FTP_PASSIVE=1
FTPGetFile>$S,$work/dl/,data,*.txt,A
SOWriteLn>mask: %FTP_RESULT% %FTP_NUMFILES%
FTPGetFile>$S,$work/dl/,data,*.zip,A
SOWriteLn>no match: %FTP_RESULT% %FTP_NUMFILES%
FTPGetFile>$S,$work/one/both.txt,/data,t*.txt,I
SOWriteLn>into one file: %FTP_RESULT% %FTP_NUMFILES%
FTPGetFile>$S,$work/dl/blob.bin,data,blob.bin,i
SOWriteLn>binary: %FTP_RESULT% %FTP_NUMFILES%
Let>FTP_PASSIVE=0
FTPGetFile>$S,$work/dl2,,data/*.md,I
SOWriteLn>active: %FTP_RESULT% %FTP_NUMFILES%
FTPGetFile>$S,$work/dl2/,no-such-folder,*.txt,I
SOWriteLn>missing folder: %FTP_RESULT%
FTPGetFile>127.0.0.1,$FTP_USER,wrong-Pa55,$FTP_PORT,$work/dl2/,data,*.txt,I
SOWriteLn>refused: %FTP_RESULT% %FTP_NUMFILES%
SOWriteLn>done"
expect_lines get <<'CASES'
a mask downloads every matching file|mask: Success 3
a mask matching nothing|no match: No Such File 0
two files into one file name|into one file: Success 2
binary mode, any case|binary: Success 1
active mode, a folder without its "/", a mask with a folder|active: Success 1
a missing remote folder gives the server's refusal|missing folder: 550-Can't change directory to no-such-folder: No such file or directory
a wrong password gives the server's 530|refused: 530-Login authentication failed
|done
CASES
for n in one two three; do same_file "downloaded $n.txt" "$R/data/$n.txt" "$work/dl/$n.txt"; done
same_file "the later file replaces the earlier under one name" "$R/data/two.txt" "$work/one/both.txt"
same_file "a binary file byte for byte" "$R/data/blob.bin" "$work/dl/blob.bin"
same_file "the folder gets its separator" "$R/data/notes.md" "$work/dl2/notes.md"
[ "$(ls -A "$work/dl" | sort | tr '\n' ' ')" = "blob.bin one.txt three.txt two.txt " ]
check "only the files, no folder and no temporary file" $? "$(ls -A "$work/dl")"
[ ! -s "$work/get.err" ] || ! grep -q "$FTP_PASS\|wrong-Pa55" "$work/get.err"
check "passwords stay out of messages" $? "$(cat "$work/get.err")"
grep -q "530" "$work/get.err"; check "a refused log-in is reported on standard error" $? "$(cat "$work/get.err")"

# The run's log shows every line, but never the password field.
printf '%s\n' "Let>secret=$FTP_PASS" "Let>FTP_PASSIVE=1" \
  "FTPGetFile>127.0.0.1,$FTP_USER,%secret%,$FTP_PORT,$work/dl2/,data,one.txt,I" \
  "FTPDelFile>127.0.0.1,$FTP_USER,%secret%,$FTP_PORT,no-such-file" > "$work/logged.scp"
(cd "$work" && timeout 60 "$engine" run "$work/logged.scp" /LOGFILE="$work/run.log" > /dev/null 2>&1)
grep -q 'START: FTPGetFile>127.0.0.1,tester,\*\*\*\*,' "$work/run.log" && ! grep -v 'Let>secret=' "$work/run.log" | grep -q "$FTP_PASS"
check "the log hides the password field (only the Let line shows it)" $? "$(cat "$work/run.log")"

# Uploads: a mask keeps the names, one remote name takes them all, failures are failures.
run_script put "Let>FTP_PASSIVE=1
FTPPutFile>$S,$work/up/*.txt,inbox,,A
SOWriteLn>mask: %FTP_RESULT% %FTP_NUMFILES%
FTPPutFile>$S,$work/up/*.txt,inbox,all.txt,A
SOWriteLn>one name: %FTP_RESULT% %FTP_NUMFILES%
Let>FTP_PASSIVE=0
FTPPutFile>$S,$work/up/payload.bin,/inbox,,I
SOWriteLn>binary active: %FTP_RESULT% %FTP_NUMFILES%
FTPPutFile>$S,$work/up/*.txt,no-such-folder,,I
SOWriteLn>missing folder: %FTP_RESULT%
SOWriteLn>missing folder count: %FTP_NUMFILES%
FTPPutFile>$S,$work/up/*.none,inbox,,I
SOWriteLn>nothing to send: %FTP_RESULT% %FTP_NUMFILES%"
expect_lines put <<'CASES'
a mask uploads every file under its name|mask: Success 3
one remote name for every file|one name: Success 3
binary upload in active mode|binary active: Success 1
a missing remote folder is a failure|missing folder: 550-Can't change directory to no-such-folder: No such file or directory
|missing folder count: 0
no matching local file|nothing to send: No Such File 0
CASES
for n in a b c; do same_file "uploaded $n.txt" "$work/up/$n.txt" "$R/inbox/$n.txt"; done
same_file "the last file stays under the one name" "$work/up/c.txt" "$R/inbox/all.txt"
same_file "an upload byte for byte" "$work/up/payload.bin" "$R/inbox/payload.bin"

# Folders and files on the server, and listings.
run_script manage "Let>FTP_PASSIVE=1
FTPMakeDir>$S,docs/new
SOWriteLn>make: %FTP_RESULT%
FTPMakeDir>$S,docs/new
SOWriteLn>make again: %FTP_RESULT%
FTPPutFile>$S,$work/up/a.txt,docs/new,first.txt,A
FTPRenameFile>$S,docs/new/first.txt,docs/new/renamed.txt
SOWriteLn>rename: %FTP_RESULT%
FTPRenameFile>$S,docs/new/first.txt,docs/new/again.txt
SOWriteLn>rename missing: %FTP_RESULT%
FTPGetDirList>$S,$work/names.txt,docs/new,*,N
SOWriteLn>names: %FTP_RESULT%
FTPGetDirList>$S,$work/raw.txt,docs,,D
SOWriteLn>raw: %FTP_RESULT%
FTPGetDirList>$S,$work/none.txt,no-such-folder,,D
SOWriteLn>list missing: %FTP_RESULT%
FTPRemoveDir>$S,docs/new
SOWriteLn>remove full folder: %FTP_RESULT%
FTPDelFile>$S,docs/new/renamed.txt
SOWriteLn>delete: %FTP_RESULT%
FTPDelFile>$S,docs/new/renamed.txt
SOWriteLn>delete missing: %FTP_RESULT%
FTPRemoveDir>$S,docs/new
SOWriteLn>remove: %FTP_RESULT%
Let>name=docs/x%CRLF%DELE data/one.txt
FTPDelFile>$S,%name%
SOWriteLn>line break: %FTP_RESULT%"
expect_lines manage <<'CASES'
make a folder|make: Success
making it again is refused|make again: 550-Can't create directory: File exists
rename a file|rename: Success
renaming a missing file is refused|rename missing: 550-Sorry, but that file doesn't exist
a listing of names|names: Success
a raw listing|raw: Success
a listing of a missing folder|list missing: 550-Can't change directory to no-such-folder: No such file or directory
a folder with a file stays|remove full folder: 550-Can't remove directory: Directory not empty
delete a file|delete: Success
deleting a missing file is refused|delete missing: 550-Could not delete docs/new/renamed.txt: No such file or directory
remove an empty folder|remove: Success
a name holding a line break sends nothing|line break: Error: a remote name holds a line break
CASES
[ "$(cat "$work/names.txt")" = "renamed.txt" ]; check "the names listing holds the names" $? "$(cat "$work/names.txt")"
grep -q '^d.* new$' "$work/raw.txt"; check "the raw listing holds the server's lines" $? "$(cat "$work/raw.txt")"
[ ! -e "$work/none.txt" ]; check "a failed listing writes no file" $? "$(ls -l "$work/none.txt" 2>&1)"
[ ! -e "$R/docs/new" ] && [ -e "$R/data/one.txt" ]; check "the folder is gone, the line break sent nothing" $? "$(ls -R "$R")"

# TLS: explicit TLS verified against SSL_ROOT_CERT; the certificate and the host name checked.
run_script tls "Let>FTP_PASSIVE=1
Let>FTP_USETLS=2
FTPGetFile>$S,$work/tls-untrusted.txt,data,one.txt,A
SOWriteLn>untrusted: %FTP_RESULT%
Let>SSL_ROOT_CERT=$FTP_CERT
FTPGetFile>$S,$work/tls-required.txt,data,one.txt,A
SOWriteLn>required: %FTP_RESULT% %FTP_NUMFILES%
FTPGetFile>localhost,$FTP_USER,$FTP_PASS,$FTP_PORT,$work/tls-name.txt,data,one.txt,A
SOWriteLn>wrong name: %FTP_RESULT%
Let>FTP_USETLS=3
FTPPutFile>$S,$work/up/b.txt,inbox,tls-up.txt,A
SOWriteLn>explicit put: %FTP_RESULT% %FTP_NUMFILES%
Let>TLS_VERIFY=0
FTPGetDirList>localhost,$FTP_USER,$FTP_PASS,$FTP_PORT,$work/tls-list.txt,data,*.txt,N
SOWriteLn>not verified: %FTP_RESULT%"
expect_lines tls <<'CASES'
a self-signed certificate is refused by default|untrusted: Error: SSL certificate problem: self-signed certificate
TLS required, trusted through SSL_ROOT_CERT|required: Success 1
the host name is checked|wrong name: Error: SSL: no alternative certificate subject name matches target host name 'localhost'
explicit TLS|explicit put: Success 1
TLS_VERIFY=0 connects anyway|not verified: Success
CASES
same_file "a download over TLS" "$R/data/one.txt" "$work/tls-required.txt"
same_file "an upload over TLS" "$work/up/b.txt" "$R/inbox/tls-up.txt"
[ ! -e "$work/tls-untrusted.txt" ] && [ ! -e "$work/tls-name.txt" ]; check "a refused certificate leaves no file" $? "$(ls "$work")"
grep -q 'certificate' "$work/tls.err"; check "a certificate failure says why" $? "$(cat "$work/tls.err")"

# Implicit TLS with a client certificate (a server that demands one it trusts). The commands
# here need no data connection: this server's data connections do not take libcurl's early
# handshake.
start_implicit_tls_server || exit 1
V="127.0.0.1,anonymous,guest@example.org,$TLS_PORT"
run_script client_cert "Let>FTP_USETLS=1
Let>SSL_ROOT_CERT=$TLS_CERT
FTPMakeDir>$V,without
SOWriteLn>without: %FTP_RESULT%
Let>SSL_CERT=$TLS_CLIENT_CERT
Let>SSL_KEY=$TLS_CLIENT_KEY
FTPMakeDir>$V,with
SOWriteLn>with: %FTP_RESULT%
Let>FTP_USETLS=2
Let>FTP_TIMEOUT=3
FTPMakeDir>$V,explicit
SOWriteLn>explicit against implicit: %FTP_RESULT%"
expect_lines client_cert <<'CASES'
implicit TLS with a client certificate|with: Success
CASES
grep -q '^without: Error: ' "$work/client_cert.out"; check "without a client certificate the server refuses" $? "$(cat "$work/client_cert.out")"
grep -q '^explicit against implicit: Error: ' "$work/client_cert.out"; check "explicit TLS does not reach an implicit server" $? "$(cat "$work/client_cert.out")"
[ -d "$TLS_ROOT/with" ] && [ ! -e "$TLS_ROOT/without" ] && [ ! -e "$TLS_ROOT/explicit" ]
check "only the session with a certificate acted" $? "$(ls "$TLS_ROOT")"

# Faults: a listener that never answers, a name that does not resolve, a closed port.
silent=$(free_port)
/usr/bin/python3 -c 'import socket,sys,time
s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(8)
conns=[]
while True: conns.append(s.accept())' "$silent" &
net_pids+=($!)
closed=$(free_port)
for _ in $(seq 1 100); do (echo > "/dev/tcp/127.0.0.1/$silent") 2>/dev/null && break; sleep 0.05; done
start=$SECONDS
run_script faults "Let>FTP_PASSIVE=1
Let>FTP_TIMEOUT=2
FTPGetFile>127.0.0.1,user,pw-Silent9,$silent,$work/dl2/,,*.txt,I
SOWriteLn>silent: %FTP_RESULT%
FTPGetFile>nosuch.invalid,user,pw-Silent9,21,$work/dl2/,,*.txt,I
SOWriteLn>unresolvable: %FTP_RESULT%
FTPDelFile>127.0.0.1,user,pw-Silent9,$closed,x.txt
SOWriteLn>closed: %FTP_RESULT%
SOWriteLn>done"
took=$((SECONDS - start))
expect_lines faults <<'CASES'
a silent server ends at the time-out|silent: Error: the server did not answer within 2 s
a name that does not resolve|unresolvable: Error: Could not resolve host: nosuch.invalid
|done
CASES
grep -q '^closed: Error: Failed to connect to 127.0.0.1 port' "$work/faults.out"; check "a closed port" $? "$(cat "$work/faults.out")"
[ "$took" -lt 60 ]; check "the time-out ends the waits" $? "took ${took}s"

# The server drops a download and an upload mid-transfer: a failure, no file under the final
# name, and the script goes on.
mkdir "$work/drop"
printf 'old content' > "$work/drop/kept.bin"
head -c 3000000 /dev/urandom > "$work/drop/upload.bin"
F="127.0.0.1,user,pw-Fault7,$FAULT_PORT"
run_script drop "Let>FTP_PASSIVE=1
FTPGetFile>$F,$work/drop/kept.bin,,big.bin,I
SOWriteLn>over a file: %FTP_RESULT% %FTP_NUMFILES%
FTPGetFile>$F,$work/drop/,,new.bin,I
SOWriteLn>new file: %FTP_RESULT% %FTP_NUMFILES%
FTPPutFile>$F,$work/drop/upload.bin,,,I
SOWriteLn>upload: %FTP_RESULT%
SOWriteLn>upload count: %FTP_NUMFILES%
SOWriteLn>after"
expect_lines drop <<'CASES'
a dropped download is a failure|over a file: Error: transfer closed with 2000000 bytes remaining to read 1
|new file: Error: transfer closed with 2000000 bytes remaining to read 1
a dropped upload is a failure, not a success|upload count: 0
the run goes on|after
CASES
grep -q '^upload: Error: ' "$work/drop.out"; check "a dropped upload says why" $? "$(cat "$work/drop.out")"
[ "$(cat "$work/drop/kept.bin")" = "old content" ] && [ "$(ls -A "$work/drop" | tr '\n' ' ')" = "kept.bin upload.bin " ]
check "a dropped download keeps the old file and leaves no other" $? "$(ls -lA "$work/drop")"

# A listing without end fails at its limit and writes no file.
start=$SECONDS
run_script endless "Let>FTP_PASSIVE=1
FTPGetDirList>127.0.0.1,user,pw-Fault7,$FAULT_PORT,$work/endless.txt,,endless*,N
SOWriteLn>endless: %FTP_RESULT%"
took=$((SECONDS - start))
grep -q '^endless: Error: the listing is larger than 64 MiB' "$work/endless.out" && [ ! -e "$work/endless.txt" ] && [ "$took" -lt 35 ]
check "an endless listing ends at its limit" $? "took ${took}s: $(cat "$work/endless.out")"

# Ctrl+C ends a slow download at once and leaves no file behind.
mkdir "$work/stopped"
printf '%s\n' "Let>FTP_PASSIVE=1" "SOWriteLn>ready" "FTPGetFile>$F,$work/stopped/,,slow.bin,I" "SOWriteLn>after" > "$work/stop.scp"
start=$SECONDS
(cd "$work" && exec timeout 60 "$engine" run "$work/stop.scp" > "$work/stop.out" 2>&1) &
p=$!
for _ in $(seq 1 200); do [ -n "$(ls -A "$work/stopped")" ] && break; sleep 0.05; done
sleep 0.3
kill -INT "$p"
wait "$p"
took=$((SECONDS - start))
[ "$took" -lt 20 ] && ! grep -q after "$work/stop.out"; check "Ctrl+C ends a transfer" $? "took ${took}s: $(cat "$work/stop.out")"
[ -z "$(ls -A "$work/stopped")" ]; check "a stopped download leaves no file" $? "$(ls -A "$work/stopped")"

# The status line: on a terminal a progress line on standard error, otherwise nothing.
printf '%s\n' "Let>FTP_PASSIVE=1" "FTPGetFile>$S,$work/status.bin,data,blob.bin,I" > "$work/status.scp"
(cd "$work" && timeout 60 script -qec "$engine run $work/status.scp" /dev/null > "$work/status-tty.out" 2>&1)
grep -q 'Receiving [0-9]* bytes .*blob.bin' "$work/status-tty.out"; check "a progress line on a terminal" $? "$(cat -v "$work/status-tty.out")"
(cd "$work" && timeout 60 "$engine" run "$work/status.scp" > "$work/status.out" 2>&1)
[ ! -s "$work/status.out" ]; check "no progress without a terminal" $? "$(cat -v "$work/status.out")"

[ "$failures" -eq 0 ] && echo "all FTP checks passed"
exit $((failures > 0))
