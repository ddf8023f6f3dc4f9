#!/usr/bin/env bash
# SMTPSendMail and RetrievePOP3 end to end: scripts run by `tarnwick run` against an SMTP server
# that records what it receives (aiosmtpd: AUTH, STARTTLS, implicit TLS), dovecot's POP3 server
# over the Maildir it delivers to (STLS, implicit TLS), and a misbehaving server for the faults;
# all on free ports of 127.0.0.1, stopped by PID at the end.
#   tests/net/mail_tests.sh TARNWICK
set -u
engine=$(realpath "$1")
work=$(mktemp -d /tmp/tw-mail.XXXXXX)
. "$(dirname "$0")/mail_servers.sh"
cleanup() { stop_mail_servers; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
PY=/usr/bin/python3
failures=0
check() {  # check NAME CONDITION-EXIT-CODE MESSAGE
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1: $3"; failures=$((failures + 1)); fi
}
run_script() {  # run_script NAME TEXT: output (CR removed) in $work/NAME.out, standard error in NAME.err
  printf '%s\n' "$2" > "$work/$1.scp"
  (cd "$work" && timeout 120 "$engine" run "$work/$1.scp" 2> "$work/$1.err" | tr -d '\r' > "$work/$1.out")
}
expect_lines() {  # expect_lines NAME: every "label|expected line" from stdin is in NAME.out
  local label line
  while IFS='|' read -r label line; do
    [ -z "$label" ] && continue
    grep -qxF -- "$line" "$work/$1.out"; check "$label" $? "no line '$line' in: $(cat "$work/$1.out")"
  done
}

SMTP_USER=mailer SMTP_PW='Sm7p-s3cret'
POP_USER=bob POP_PW='P0p-s3cret'
make_mail_cert || exit 1
start_smtp_server "$SMTP_USER" "$SMTP_PW" || exit 1
start_pop3_server "$POP_USER" "$POP_PW" || exit 1
closed=$(mail_free_port)  # nothing listens there
settings_smtp="Let>SMTP_PORT=$SMTP_PORT
Let>SENDMAIL_STATUS=0"
settings_pop3="Let>POP3_PORT=$POP3_PORT
Let>POP3_STATUS=0"

# ---- A prepared mailbox: plain, multipart with attachments, names beyond ASCII, a big one ----
$PY - "$MAILDIR" <<'PY'
import os, sys
box = sys.argv[1]
def put(n, text):
    path = os.path.join(box, "new", "100000000%d.M%dP1.test" % (n, n))
    with open(path, "wb") as f:
        f.write(text.replace(b"\r\n", b"\n"))
    os.utime(path, (1000000000 + n, 1000000000 + n))
    os.chmod(path, 0o666)
put(1, b"""From: Ann <ann@example.test>
To: bob@example.test
Subject: =?ISO-8859-1?Q?Gr=FC=DFe?=
MIME-Version: 1.0
Content-Type: text/plain; charset=ISO-8859-1
Content-Transfer-Encoding: quoted-printable

Sch=F6ne Gr=FC=DFe
""")
put(2, b"""From: Ann <ann@example.test>
To: bob@example.test
Subject: =?UTF-8?B?QW5ow6RuZ2U=?=
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="outer"

--outer
Content-Type: multipart/alternative; boundary="inner"

--inner
Content-Type: text/plain; charset=UTF-8

plain text
--inner
Content-Type: text/html; charset=UTF-8

<p>html text</p>
--inner--
--outer
Content-Type: text/csv; name="daten.csv"
Content-Disposition: attachment; filename="daten.csv"

a;b
1;2
--outer
Content-Type: text/plain
Content-Disposition: attachment; filename="dup.txt"

first dup
--outer
Content-Type: text/plain
Content-Disposition: attachment; filename="dup.txt"

second dup
--outer
Content-Type: application/octet-stream
Content-Disposition: attachment; filename*=UTF-8''%C3%84rger%20%E2%82%AC.bin
Content-Transfer-Encoding: base64

AAECA/8=
--outer
Content-Type: application/octet-stream
Content-Disposition: attachment; filename="../../escaped.sh"

echo escaped
--outer
Content-Type: image/png
Content-Transfer-Encoding: base64

iVBORw0KGgo=
--outer--
""")
put(3, b"From: Ann <ann@example.test>\nTo: bob@example.test\nSubject: big\n\n" + b"x" * 76 + (b"\n" + b"x" * 76) * 140 + b"\n")
PY
mkdir -p "$work/in1" "$work/in2" "$work/in3"
I1=$work/in1 I2=$work/in2 I3=$work/in3
run_script retrieve "$settings_pop3
Let>POP3_MSGSIZELIMIT=10
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$I1
SOWriteLn>limited: [%POP3_MSGFILES%] %POP3_RESULT%
Let>POP3_MSGSIZELIMIT=0
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$I1
SOWriteLn>again: [%POP3_MSGFILES%]
Let>POP3_DELETE=1
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$I2
SOWriteLn>deleting: [%POP3_MSGFILES%] %POP3_RESULT%
Let>POP3_DELETE=0
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$I3
SOWriteLn>emptied: [%POP3_MSGFILES%] %POP3_RESULT%
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$work/no-such-folder
SOWriteLn>no folder: %POP3_RESULT%"
expect_lines retrieve <<CASES
POP3_MSGSIZELIMIT 10 skips a message of 10 KiB or more; newest first|limited: [$I1/MSG2.TXT;$I1/MSG1.TXT] Logging out.
downloading again continues with the next free numbers|again: [$I1/MSG5.TXT;$I1/MSG4.TXT;$I1/MSG3.TXT]
POP3_DELETE downloads and deletes|deleting: [$I2/MSG3.TXT;$I2/MSG2.TXT;$I2/MSG1.TXT] Logging out, messages deleted.
the deleted messages are gone from the server|emptied: [] Logging out.
a missing output folder|no folder: Err: Output Directory Does Not Exist
CASES
$PY - "$I1" > "$work/split.out" 2>&1 <<'PY'
import os, sys
d = sys.argv[1]
def show(name):
    p = os.path.join(d, name)
    print("%s=%r" % (name, open(p, "rb").read() if os.path.exists(p) else None))
for n in ["MSG1_BODY1.TXT", "MSG2_BODY1.TXT", "MSG2_BODY2.TXT", "MSG2_daten.csv", "MSG2_dup.txt",
          "MSG2_dup_1.txt", "MSG2_Ärger €.bin", "MSG2_escaped.sh", "MSG2_PART8.BIN"]:
    show(n)
print("files=" + " ".join(sorted(os.listdir(d))))
print("raw-crlf=%s" % (b"\r\nSubject: big\r\n" in open(os.path.join(d, "MSG5.TXT"), "rb").read()))
PY
expect_lines split <<'CASES'
a Latin-1 text part is saved in UTF-8|MSG1_BODY1.TXT=b'Sch\xc3\xb6ne Gr\xc3\xbc\xc3\x9fe\r\n'
text parts of a nested alternative, numbered by position|MSG2_BODY1.TXT=b'plain text'
|MSG2_BODY2.TXT=b'<p>html text</p>'
an attachment under its own name|MSG2_daten.csv=b'a;b\r\n1;2'
the same name twice gets _1 before the extension|MSG2_dup.txt=b'first dup'
|MSG2_dup_1.txt=b'second dup'
an encoded name beyond ASCII, base64 content byte for byte|MSG2_Ärger €.bin=b'\x00\x01\x02\x03\xff'
a name with a path keeps only its last part|MSG2_escaped.sh=b'echo escaped'
an attachment without a name gets one from its position|MSG2_PART8.BIN=b'\x89PNG\r\n\x1a\n'
the message file is the whole message as the server sent it|raw-crlf=True
CASES
[ ! -e "$work/escaped.sh" ] && [ ! -e "$work/../escaped.sh" ]; check "no file is written outside the folder" $? "$(ls "$work")"
! ls -A "$I1" "$I2" | grep -q '^\.'; check "no temporary file remains" $? "$(ls -A "$I1" "$I2")"

# ---- Sending: copies, blind copies, receipt, attachments, authentication; the round trip ----
mkdir -p "$work/att/pdfs" "$work/rt"
head -c 70000 /dev/urandom > "$work/att/report.pdf"
printf 'Zeile eins\r\nZeile zwei \xc3\xa4\r\n' > "$work/att/Übersicht ünï.txt"
printf 'one' > "$work/att/pdfs/a.pdf"; printf 'two' > "$work/att/pdfs/b.pdf"; printf 'no' > "$work/att/pdfs/c.txt"
subject='Grüße aus Köln – 5 € für Ærøskøbing'
run_script send "$settings_smtp
Let>SMTP_AUTH=1
Let>SMTP_USERID=$SMTP_USER
Let>SMTP_PASSWORD=$SMTP_PW
Let>SMTP_CCLIST=carol@example.test;dave@example.test
Let>SMTP_BCCLIST=hidden@example.test
Let>SMTP_RECEIPT=1
SMTPSendMail>$POP_USER@example.test;ann@example.test,127.0.0.1,sender@example.test,Jörg Sender,$subject,Hallo Welt%CRLF%zweite Zeile: äöü ß,$work/att/report.pdf;$work/att/Übersicht ünï.txt;$work/att/missing.txt
SOWriteLn>sent: %SMTP_RESULT%
Let>SMTP_AUTH=0
Let>SMTP_CCLIST=
Let>SMTP_BCCLIST=
Let>SMTP_RECEIPT=0
SMTPSendMail>x@example.test,127.0.0.1,nobody@example.test,,masks,pdfs only,$work/att/pdfs/*.pdf
SOWriteLn>mask: %SMTP_RESULT%
Let>body=Hello, world
SMTPSendMail>x@example.test,127.0.0.1,nobody@example.test,,comma,%body%,$work/att/report.pdf
SOWriteLn>comma: %SMTP_RESULT%
Let>SMTP_AUTH=1
Let>SMTP_PASSWORD=wrong-Pw-77
SMTPSendMail>x@example.test,127.0.0.1,nobody@example.test,,refused,body,
SOWriteLn>wrong password: %SMTP_RESULT%
SOWriteLn>done"
expect_lines send <<'CASES'
a message with copies, attachments and a login is accepted|sent: 250 Message accepted for delivery
a folder mask attaches the matching files|mask: 250 Message accepted for delivery
|comma: 250 Message accepted for delivery
a refused login gives the server's code and text|wrong password: 535 5.7.8 Authentication credentials invalid
the run goes on|done
CASES
$PY - "$work/received" "$work/att" > "$work/sent.out" 2>&1 <<'PY'
import email, email.policy, json, os, sys
rec, att = sys.argv[1:3]
def load(n):
    env = json.load(open(os.path.join(rec, "%d.json" % n)))
    raw = open(os.path.join(rec, "%d.eml" % n), "rb").read()
    return env, raw, email.message_from_bytes(raw, policy=email.policy.default)
env, raw, m = load(1)
print("rcpt=" + ",".join(env["rcpt_tos"]))
print("mail_from=%s login=%s" % (env["mail_from"], env["login"]))
print("from=" + str(m["From"]))
print("reply-to=" + str(m["Reply-To"]))
print("cc=" + str(m["Cc"]))
print("bcc header=%s hidden in headers=%s" % (m["Bcc"], b"hidden" in raw.split(b"\r\n\r\n")[0]))
print("receipt=" + " ".join(str(m["Disposition-Notification-To"]).split()))
print("x-mailer=" + str(m["X-Mailer"]).split(" ")[0])
print("subject=" + str(m["Subject"]))
print("crlf only=%s" % (b"\n" not in raw.replace(b"\r\n", b"")))
parts = [p for p in m.walk() if not p.is_multipart()]
print("body=%r" % parts[0].get_payload(decode=True))
print("charset=" + str(parts[0].get_content_charset()))
for p in parts[1:]:
    print("attachment %s same=%s" % (p.get_filename(), p.get_payload(decode=True) == open(os.path.join(att, p.get_filename()), "rb").read()))
env, raw, m = load(2)
print("default name=" + str(m["From"]))
print("mask attachments=" + ",".join(sorted(p.get_filename() for p in m.walk() if p.get_filename())))
env, raw, m = load(3)
parts = [p for p in m.walk() if not p.is_multipart()]
print("comma body=%r parts=%d" % (parts[0].get_payload(decode=True), len(parts)))
print("received=%d" % len([f for f in os.listdir(rec) if f.endswith(".json")]))
PY
expect_lines sent <<CASES
recipients, copies and blind copies all receive it|rcpt=$POP_USER@example.test,ann@example.test,carol@example.test,dave@example.test,hidden@example.test
the sender and the login|mail_from=sender@example.test login=$SMTP_USER
the sender's name beyond ASCII|from=Jörg Sender <sender@example.test>
|reply-to=sender@example.test
copies are named in the message|cc=carol@example.test, dave@example.test
blind copies are not|bcc header=None hidden in headers=False
the receipt goes to the sender|receipt=Jörg Sender <sender@example.test>
|x-mailer=Tarnwick
the subject beyond ASCII|subject=$subject
lines end in CR LF|crlf only=True
the body as the text part, in UTF-8|body=b'Hallo Welt\r\nzweite Zeile: \xc3\xa4\xc3\xb6\xc3\xbc \xc3\x9f'
|charset=utf-8
attachments byte for byte; a missing file is left out|attachment report.pdf same=True
an attachment name beyond ASCII|attachment Übersicht ünï.txt same=True
an empty sender name becomes Tarnwick User|default name=Tarnwick User <nobody@example.test>
|mask attachments=a.pdf,b.pdf
a comma from a variable ends the body; the rest is the attachment field|comma body=b'Hello\r\n' parts=1
a refused message is not delivered|received=3
CASES

# The round trip: the first message came through the Maildir to the POP3 server.
run_script roundtrip "$settings_pop3
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$work/rt
SOWriteLn>files: %POP3_MSGFILES%"
$PY - "$work/rt" "$work/att" > "$work/rt.out" 2>&1 <<'PY'
import email, email.policy, os, sys
rt, att = sys.argv[1:3]
m = email.message_from_bytes(open(os.path.join(rt, "MSG1.TXT"), "rb").read(), policy=email.policy.default)
print("subject=" + str(m["Subject"]))
print("body=%r" % open(os.path.join(rt, "MSG1_BODY1.TXT"), "rb").read())
for name in ["report.pdf", "Übersicht ünï.txt"]:
    print("%s same=%s" % (name, open(os.path.join(rt, "MSG1_" + name), "rb").read() == open(os.path.join(att, name), "rb").read()))
PY
expect_lines rt <<CASES
round trip: the subject comes back|subject=$subject
round trip: the body byte for byte|body=b'Hallo Welt\r\nzweite Zeile: \xc3\xa4\xc3\xb6\xc3\xbc \xc3\x9f'
round trip: both attachments byte for byte|report.pdf same=True
|Übersicht ünï.txt same=True
CASES

# ---- TLS: STARTTLS and implicit TLS, verified against SSL_ROOT_CERT; the wrong certificate ----
run_script tls "Let>SENDMAIL_STATUS=0
Let>POP3_STATUS=0
Let>SMTP_PORT=$SMTP_PORT
Let>SMTP_SSL=2
SMTPSendMail>x@example.test,127.0.0.1,tls@example.test,,starttls untrusted,body,
SOWriteLn>starttls unknown issuer: %SMTP_RESULT%
Let>SSL_ROOT_CERT=$CERT
Let>SMTP_AUTH=1
Let>SMTP_USERID=$SMTP_USER
Let>SMTP_PASSWORD=$SMTP_PW
SMTPSendMail>x@example.test,127.0.0.1,tls@example.test,,starttls,body,
SOWriteLn>starttls: %SMTP_RESULT%
SMTPSendMail>x@example.test,localhost,tls@example.test,,wrong name,body,
SOWriteLn>starttls wrong host name: %SMTP_RESULT%
Let>SMTP_SSL=1
Let>SMTP_PORT=$SMTPS_PORT
SMTPSendMail>x@example.test,127.0.0.1,tls@example.test,,implicit,body,
SOWriteLn>implicit: %SMTP_RESULT%
Let>TLS_VERIFY=0
SMTPSendMail>x@example.test,localhost,tls@example.test,,unverified,body,
SOWriteLn>implicit unverified: %SMTP_RESULT%
Let>TLS_VERIFY=1
Let>SSL_ROOT_CERT=
Let>POP3_SSL=1
Let>POP3_PORT=$POP3S_PORT
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$work/in3
SOWriteLn>pop3s unknown issuer: %POP3_RESULT%
Let>SSL_ROOT_CERT=$CERT
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$work/in3
SOWriteLn>pop3s: %POP3_RESULT%
Let>POP3_SSL=2
Let>POP3_PORT=$POP3_PORT
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$work/in3
SOWriteLn>stls: %POP3_RESULT%
RetrievePOP3>localhost,$POP_USER,$POP_PW,$work/in3
SOWriteLn>stls wrong host name: %POP3_RESULT%"
expect_lines tls <<'CASES'
an untrusted certificate (STARTTLS) cannot connect|starttls unknown issuer: Unable to connect to server
STARTTLS with the root certificate and a login|starttls: 250 Message accepted for delivery
the host name is checked|starttls wrong host name: Unable to connect to server
implicit TLS|implicit: 250 Message accepted for delivery
TLS_VERIFY=0 connects anyway|implicit unverified: 250 Message accepted for delivery
POP3 over TLS: an untrusted certificate|pop3s unknown issuer: Unable to connect to server
POP3 over implicit TLS|pop3s: Logging out.
POP3 with STLS|stls: Logging out.
POP3 with STLS: the host name is checked|stls wrong host name: Unable to connect to server
CASES
$PY -c '
import json, os, sys
rec = sys.argv[1]
for n in sorted(int(f[:-5]) for f in os.listdir(rec) if f.endswith(".json")):
    print("%s tls=%s" % (open(os.path.join(rec, "%d.eml" % n), "rb").read().split(b"Subject: ")[1].split(b"\r\n")[0].decode(), json.load(open(os.path.join(rec, "%d.json" % n)))["tls"]))
' "$work/received" > "$work/tlsrec.out"
expect_lines tlsrec <<'CASES'
the STARTTLS message went over TLS|starttls tls=True
|implicit tls=True
|unverified tls=True
CASES
! grep -q 'untrusted\|wrong name' "$work/tlsrec.out"; check "nothing is sent over a refused certificate" $? "$(cat "$work/tlsrec.out")"
grep -qi 'certificate' "$work/tls.err"; check "a certificate failure says why" $? "$(cat "$work/tls.err")"

# ---- Faults: no name, nothing listening, a silent server, a dropped connection, refusals ----
start_fault_server silent || exit 1; SILENT=$FAULT_PORT
start_fault_server smtp-close || exit 1; SMTP_CLOSE=$FAULT_PORT
start_fault_server smtp-greet-refuse || exit 1; SMTP_REFUSE=$FAULT_PORT
start_fault_server pop3-close || exit 1; POP3_CLOSE=$FAULT_PORT
start_fault_server pop3-endless || exit 1; POP3_ENDLESS=$FAULT_PORT
start_fault_server smtp-refuse-rcpt || exit 1; SMTP_NO_USER=$FAULT_PORT
start_fault_server pop3-endless-list || exit 1; POP3_ENDLESS_LIST=$FAULT_PORT
mkdir -p "$work/f1" "$work/f2" "$work/f3"
run_script faults "Let>SENDMAIL_STATUS=0
Let>POP3_STATUS=0
Let>SMTP_TIMEOUT=2
SMTPSendMail>x@example.test,no-such-host.invalid,a@example.test,,s,b,
SOWriteLn>smtp no name: %SMTP_RESULT%
Let>SMTP_PORT=$closed
SMTPSendMail>x@example.test,127.0.0.1,a@example.test,,s,b,
SOWriteLn>smtp closed port: %SMTP_RESULT%
Let>SMTP_PORT=$SILENT
SMTPSendMail>x@example.test,127.0.0.1,a@example.test,,s,b,
SOWriteLn>smtp silent: %SMTP_RESULT%
Let>SMTP_PORT=$SMTP_REFUSE
SMTPSendMail>x@example.test,127.0.0.1,a@example.test,,s,b,
SOWriteLn>smtp refused greeting: %SMTP_RESULT%
Let>SMTP_PORT=$SMTP_CLOSE
SMTPSendMail>x@example.test,127.0.0.1,a@example.test,,s,b,$work/att/report.pdf
SOWriteLn>smtp dropped: %SMTP_RESULT%
SMTPSendMail>,127.0.0.1,a@example.test,,s,b,
SOWriteLn>smtp no recipient: %SMTP_RESULT%
Let>SMTP_PORT=$SMTP_NO_USER
SMTPSendMail>nobody@example.test,127.0.0.1,a@example.test,,s,b,
SOWriteLn>smtp refused recipient: %SMTP_RESULT%
Let>POP3_TIMEOUT=2
RetrievePOP3>no-such-host.invalid,$POP_USER,$POP_PW,$work/f1
SOWriteLn>pop3 no name: %POP3_RESULT% [%POP3_MSGFILES%]
Let>POP3_PORT=$SILENT
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$work/f1
SOWriteLn>pop3 silent: %POP3_RESULT% [%POP3_MSGFILES%]
Let>POP3_PORT=$POP3_PORT
Let>POP3_TIMEOUT=10
RetrievePOP3>127.0.0.1,$POP_USER,Wrong-Pop-pw,$work/f1
SOWriteLn>pop3 refused login: [%POP3_MSGFILES%] %POP3_RESULT%
Let>POP3_PORT=$POP3_CLOSE
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$work/f2
SOWriteLn>pop3 dropped: [%POP3_MSGFILES%]
SOWriteLn>pop3 dropped result: %POP3_RESULT%
Let>POP3_PORT=$POP3_ENDLESS
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$work/f3
SOWriteLn>pop3 endless message: [%POP3_MSGFILES%] %POP3_RESULT%
Let>POP3_PORT=$POP3_ENDLESS_LIST
RetrievePOP3>127.0.0.1,$POP_USER,$POP_PW,$work/f3
SOWriteLn>pop3 endless listing: [%POP3_MSGFILES%] %POP3_RESULT%
SOWriteLn>done"
expect_lines faults <<CASES
SMTP: a name that does not resolve|smtp no name: Unable to connect to server
SMTP: nothing listening|smtp closed port: Unable to connect to server
SMTP: a server silent past SMTP_TIMEOUT|smtp silent: Unable to connect to server
SMTP: a refused greeting gives the refusal|smtp refused greeting: 554 mail.test No SMTP service here
SMTP: a refused recipient gives the server's text|smtp refused recipient: 550 5.1.1 No such user here
POP3: a name that does not resolve|pop3 no name: Unable to connect to server []
POP3: a server silent past POP3_TIMEOUT|pop3 silent: Unable to connect to server []
POP3: a refused login gives the server's text|pop3 refused login: [] [AUTH] Authentication failed.
POP3: a dropped connection keeps the messages saved before it|pop3 dropped: [$work/f2/MSG1.TXT]
POP3: a message far beyond its listed size is refused|pop3 endless message: [] Error: retrieving message 1: the message is larger than 65736 bytes (its listed size 100); nothing of it was kept
POP3: a listing that never ends is refused|pop3 endless listing: [] Error: listing the mailbox: the listing is larger than 64 MiB
the run goes on after every fault|done
CASES
grep -q '^smtp dropped: Error: ' "$work/faults.out"; check "SMTP: a dropped connection is no success" $? "$(cat "$work/faults.out")"
grep -q 'SMTPSendMail 127.0.0.1:[0-9]*: ' "$work/faults.err"; check "SMTP: a dropped connection is a script error" $? "$(cat "$work/faults.err")"
grep -qx 'smtp no recipient: Error: no recipients' "$work/faults.out"; check "SMTP: no recipient" $? "$(cat "$work/faults.out")"
grep -q '^pop3 dropped result: Error: retrieving message 2: ' "$work/faults.out"; check "POP3: a dropped connection reads as a failure" $? "$(grep 'pop3 dropped result' "$work/faults.out")"
[ "$(ls -A "$work/f2" | tr '\n' ' ')" = "MSG1.TXT MSG1_BODY1.TXT " ]; check "POP3: no partial or temporary file of the dropped message" $? "$(ls -A "$work/f2")"
[ -z "$(ls -A "$work/f1")" ]; check "POP3: failed logins write nothing" $? "$(ls -A "$work/f1")"
[ -z "$(ls -A "$work/f3")" ]; check "POP3: nothing is kept of a message that never ends" $? "$(ls -A "$work/f3")"
grep -q 'no-such-host.invalid' "$work/faults.err"; check "failures are reported on standard error" $? "$(cat "$work/faults.err")"
! grep -q "$SMTP_PW\|$POP_PW\|wrong-Pw-77\|Wrong-Pop-pw" "$work"/*.err; check "passwords stay out of messages" $? "$(grep -l "$SMTP_PW\|$POP_PW" "$work"/*.err)"

# ---- Ctrl+C ends a wait on a silent server (no time-out of its own) ----
printf '%s\n' "SOWriteLn>ready" "Let>SMTP_PORT=$SILENT" "SMTPSendMail>x@example.test,127.0.0.1,a@example.test,,s,b," \
  "SOWriteLn>after" > "$work/stop.scp"
start=$SECONDS
(cd "$work" && exec timeout 60 "$engine" run "$work/stop.scp" > "$work/stop.out" 2>&1) &
p=$!
for _ in $(seq 1 200); do grep -qx ready "$work/stop.out" 2>/dev/null && break; sleep 0.05; done
sleep 0.5
kill -INT "$p"
wait "$p"
took=$((SECONDS - start))
[ "$took" -lt 20 ] && ! grep -q after "$work/stop.out"; check "Ctrl+C ends a mail command" $? "took ${took}s: $(cat "$work/stop.out")"

[ "$failures" -eq 0 ] && echo "all mail checks passed"
exit $((failures > 0))
