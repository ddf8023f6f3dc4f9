# Shared by the FTP tests and benchmark (sourced after net_servers.sh): starts pure-ftpd on a free
# port of 127.0.0.1 with one virtual user, its files in $work/ftproot, and explicit TLS offered
# with a certificate made here for 127.0.0.1 (stopped by stop_servers, by PID).
#   start_ftp_server               sets FTP_PORT, FTP_USER, FTP_PASS, FTP_ROOT, FTP_CERT and
#                                  FTP_PID
#   ftp_sessions                   the PIDs of the server's session processes
#   stop_ftp_server                ends the sessions and the server
#   start_ftp_fault_server         an FTP server that drops transfers halfway, sets FAULT_PORT
#   start_implicit_tls_server      implicit TLS with client certificates (pyftpdlib), sets TLS_*
# As root the sessions run as "nobody" inside $work/ftproot (chroot); as another user they run
# as that user.

start_ftp_server() {
  command -v pure-ftpd > /dev/null || { echo "pure-ftpd is not installed"; return 1; }
  FTP_ROOT=$work/ftproot
  FTP_USER=tester
  FTP_PASS='f7p-S3cret'
  mkdir -p "$FTP_ROOT" "$work/ftpconf"
  local uid gid
  uid=$(id -u) gid=$(id -g)
  if [ "$uid" -eq 0 ]; then uid=$(id -u nobody) gid=$(id -g nobody); fi
  # A SHA-512 crypt hash: pure-pw's default hash costs seconds per log-in.
  printf '%s:%s:%s:%s::%s/./::::::::::::\n' "$FTP_USER" "$(openssl passwd -6 "$FTP_PASS")" "$uid" "$gid" "$FTP_ROOT" \
    > "$work/ftpconf/passwd"
  pure-pw mkdb "$work/ftpconf/pure.pdb" -f "$work/ftpconf/passwd" || { echo "pure-pw mkdb failed"; return 1; }
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$work/ftpconf/key.pem" -out "$work/ftpconf/cert.pem" 2>/dev/null || { echo "openssl req failed"; return 1; }
  FTP_CERT=$work/ftpconf/cert.pem
  FTP_PORT=$(free_port)
  local low=$((30000 + RANDOM % 20000))
  local args=(-S "127.0.0.1,$FTP_PORT" -l "puredb:$work/ftpconf/pure.pdb" -E -A -H -u 1
              -p "$low:$((low + 200))" -Y 1 -2 "$FTP_CERT,$work/ftpconf/key.pem" -c 50 -C 50)
  [ "$(id -u)" -eq 0 ] && chown -R "$uid:$gid" "$FTP_ROOT"
  pure-ftpd "${args[@]}" > "$work/ftpconf/log" 2>&1 &
  FTP_PID=$!
  net_pids+=("$FTP_PID")
  for _ in $(seq 1 200); do
    (echo > "/dev/tcp/127.0.0.1/$FTP_PORT") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "pure-ftpd did not start: $(cat "$work/ftpconf/log")"; return 1
}

ftp_sessions() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(awk '/^PPid:/ {print $2}' "$p/status" 2>/dev/null)" = "$FTP_PID" ] && echo "${p#/proc/}"
  done
}

stop_ftp_server() {
  [ -n "${FTP_PID:-}" ] || return 0
  local s
  for s in $(ftp_sessions); do kill -KILL "$s" 2>/dev/null; done
  kill "$FTP_PID" 2>/dev/null
}

# An FTP server that drops every transfer halfway (ftp_fault_server.py); sets FAULT_PORT.
start_ftp_fault_server() {
  rm -f "$work/fault-port"
  /usr/bin/python3 "$net_here/ftp_fault_server.py" "$work/fault-port" &
  net_pids+=($!)
  for _ in $(seq 1 200); do [ -s "$work/fault-port" ] && break; sleep 0.05; done
  [ -s "$work/fault-port" ] || { echo "the fault server did not start"; return 1; }
  FAULT_PORT=$(cat "$work/fault-port")
}

# An FTP server with implicit TLS that lets in only clients showing a certificate it trusts
# (ftp_tls_server.py, pyftpdlib); anonymous log-in to $work/tlsroot. Sets TLS_PORT, TLS_ROOT,
# TLS_CERT (the server's certificate), TLS_CLIENT_CERT and TLS_CLIENT_KEY (a client
# certificate it accepts).
start_implicit_tls_server() {
  TLS_ROOT=$work/tlsroot
  local conf=$work/tlsconf
  mkdir -p "$TLS_ROOT" "$conf"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$conf/key.pem" -out "$conf/cert.pem" 2>/dev/null || return 1
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=tarnwick-client -keyout "$conf/client-key.pem" -out "$conf/client-cert.pem" 2>/dev/null || return 1
  TLS_CERT=$conf/cert.pem TLS_CLIENT_CERT=$conf/client-cert.pem TLS_CLIENT_KEY=$conf/client-key.pem
  rm -f "$conf/port"
  /usr/bin/python3 "$net_here/ftp_tls_server.py" "$conf/port" "$TLS_ROOT" "$TLS_CERT" "$conf/key.pem" \
    "$TLS_CLIENT_CERT" > "$conf/log" 2>&1 &
  net_pids+=($!)
  for _ in $(seq 1 200); do [ -s "$conf/port" ] && break; sleep 0.05; done
  [ -s "$conf/port" ] || { echo "the implicit TLS server did not start: $(cat "$conf/log")"; return 1; }
  TLS_PORT=$(cat "$conf/port")
}
