# Shared by the database tests and benchmark (sourced): a PostgreSQL server of our own on a free
# port of 127.0.0.1, its data and socket in the folder $work, run by an unprivileged user and
# stopped by pg_ctl and its PID.
#   start_postgres   sets PG_PORT and PG_CONN (an ODBC connection string for the Unicode driver)
#   stop_postgres
pg_pid=""
pg_data=""

pg_as_user() {  # runs a command as the server's user (root may not run the server)
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$pg_user" -- "$@"; else "$@"; fi
}

start_postgres() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -x "$bin/initdb" ] || { echo "PostgreSQL server binaries missing (apt-get install postgresql)"; return 1; }
  PG_BIN=$bin
  pg_user=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    pg_user=postgres
    id "$pg_user" >/dev/null 2>&1 || pg_user=nobody
  fi
  pg_data=$work/pgdata
  mkdir -p "$work/pgsock"
  chmod 755 "$work"
  [ "$(id -u)" -eq 0 ] && chown "$pg_user" "$work/pgsock"
  mkdir -p "$pg_data" && [ "$(id -u)" -eq 0 ] && chown "$pg_user" "$pg_data"
  pg_as_user "$bin/initdb" -D "$pg_data" -A trust -U tester -E UTF8 --locale=C.UTF-8 --no-sync \
    > "$work/initdb.log" 2>&1 || { echo "initdb failed: $(tail -5 "$work/initdb.log")"; return 1; }
  PG_PORT=$(free_port)
  pg_as_user "$bin/pg_ctl" -D "$pg_data" -w -t 30 -l "$pg_data/server.log" \
    -o "-c listen_addresses=127.0.0.1 -p $PG_PORT -k $work/pgsock -c fsync=off -c full_page_writes=off" start \
    > "$work/pg_ctl.log" 2>&1 || { echo "PostgreSQL did not start: $(tail -5 "$pg_data/server.log" 2>/dev/null)"; return 1; }
  pg_pid=$(head -1 "$pg_data/postmaster.pid")
  PG_CONN="Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=$PG_PORT;Database=postgres;Uid=tester;Pwd=x"
}

stop_postgres() {
  [ -n "$pg_pid" ] || return 0
  pg_as_user "$PG_BIN/pg_ctl" -D "$pg_data" -m fast -w -t 30 stop > /dev/null 2>&1
  # pg_ctl waits for the server; should it not have ended, its PID is ended directly.
  if kill -0 "$pg_pid" 2>/dev/null; then kill "$pg_pid" 2>/dev/null; sleep 1; kill -9 "$pg_pid" 2>/dev/null; fi
  pg_pid=""
}

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
