# Shared by the mail tests (sourced): starts, on free ports of 127.0.0.1 in the folder $work, an
# SMTP server that records what it receives (aiosmtpd) and delivers into a Maildir, a POP3 server
# over that Maildir (dovecot, its own configuration, no system service), and a misbehaving server
# for the faults; every process is stopped by its PID.
#   make_mail_cert                 sets CERT, KEY (a certificate for 127.0.0.1 only)
#   start_smtp_server USER PASS    sets SMTP_PORT (STARTTLS, AUTH), SMTPS_PORT (implicit TLS)
#   start_pop3_server USER PASS    sets POP3_PORT (STLS), POP3S_PORT (implicit TLS), MAILDIR
#   start_fault_server MODE        sets FAULT_PORT (modes: see mail_fault_server.py)
#   stop_mail_servers
mail_pids=()
mail_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

stop_mail_servers() {
  for p in "${mail_pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  mail_pids=()
}

mail_free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

wait_port() {  # wait_port PORT: true once something listens there
  for _ in $(seq 1 200); do
    (echo > "/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

make_mail_cert() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null || { echo "openssl req failed"; return 1; }
  chmod 644 "$work/key.pem"
  CERT=$work/cert.pem
  KEY=$work/key.pem
}

# The Maildir is shared by the SMTP server (which delivers) and the POP3 server's mail process.
MAILDIR=
make_maildir() {
  MAILDIR=$work/maildir
  mkdir -p "$MAILDIR"/{new,cur,tmp}
  chmod -R 777 "$MAILDIR"
}

start_smtp_server() {
  [ -n "$MAILDIR" ] || make_maildir
  rm -f "$work/smtp-ports"
  (umask 0; exec /usr/bin/python3 "$mail_here/mail_smtp_server.py" "$work/smtp-ports" "$work/received" \
     "$MAILDIR" "$CERT" "$KEY" "$1" "$2") > "$work/smtp.log" 2>&1 &
  mail_pids+=($!)
  for _ in $(seq 1 200); do [ -s "$work/smtp-ports" ] && break; sleep 0.05; done
  [ -s "$work/smtp-ports" ] || { echo "the SMTP server did not start: $(cat "$work/smtp.log")"; return 1; }
  read -r SMTP_PORT SMTPS_PORT < "$work/smtp-ports"
}

start_pop3_server() {
  [ -n "$MAILDIR" ] || make_maildir
  local d=$work/dovecot uid gid user
  mkdir -p "$d"
  # Dovecot's own processes run as other users: they must reach the work folder.
  chmod 755 "$work"
  uid=$(id -u); gid=$(id -g); user=$(id -un)
  local login_user=$user internal_user=$user
  if [ "$uid" -eq 0 ]; then
    uid=$(id -u nobody); gid=$(id -g nobody); login_user=dovenull; internal_user=dovecot
  fi
  POP3_PORT=$(mail_free_port)
  POP3S_PORT=$(mail_free_port)
  printf '%s:{PLAIN}%s\n' "$1" "$2" > "$d/passwd"
  chmod 644 "$d/passwd"
  cat > "$d/dovecot.conf" <<CONF
base_dir = $d/run
state_dir = $d/state
log_path = $d/dovecot.log
protocols = pop3
listen = 127.0.0.1
default_login_user = $login_user
default_internal_user = $internal_user
first_valid_uid = 1
ssl = yes
ssl_cert = <$CERT
ssl_key = <$KEY
disable_plaintext_auth = no
auth_mechanisms = plain login
passdb {
  driver = passwd-file
  args = scheme=PLAIN $d/passwd
}
userdb {
  driver = static
  args = uid=$uid gid=$gid home=$d/home/%u
}
mail_location = maildir:$MAILDIR
pop3_uidl_format = %08Xu%08Xv
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $POP3_PORT
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = $POP3S_PORT
    ssl = yes
  }
}
service stats {
  unix_listener stats-reader {
    mode = 0666
  }
  unix_listener stats-writer {
    mode = 0666
  }
}
CONF
  dovecot -F -c "$d/dovecot.conf" > "$d/stdout.log" 2>&1 &
  mail_pids+=($!)
  wait_port "$POP3_PORT" && wait_port "$POP3S_PORT" ||
    { echo "dovecot did not start: $(cat "$d/stdout.log" "$d/dovecot.log" 2>/dev/null)"; return 1; }
}

start_fault_server() {
  FAULT_PORT=$(mail_free_port)
  /usr/bin/python3 "$mail_here/mail_fault_server.py" "$FAULT_PORT" "$1" > "$work/fault-$1.log" 2>&1 &
  mail_pids+=($!)
  wait_port "$FAULT_PORT" || { echo "the fault server did not start: $(cat "$work/fault-$1.log")"; return 1; }
}
