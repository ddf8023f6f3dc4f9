#!/usr/bin/env bash
# Installs the Debian packages the engine and its tests need (only the missing ones).
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config python3 bc
  libgtest-dev libgmock-dev libbenchmark-dev
  libpcre2-dev libssl-dev libmd-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxtst-dev libxi-dev libxfixes-dev libxext-dev libxres-dev libxrandr-dev
  xvfb openbox xterm x11-utils x11-xserver-utils xdotool fonts-dejavu-core ccache
  dpkg-dev
  clang libclang-rt-14-dev
  libxdamage-dev
  libpng-dev zlib1g-dev
  libjpeg-dev
  python3-pil
  libtesseract-dev tesseract-ocr-eng
  libcurl4-openssl-dev
  tinyproxy openssl curl
  xclip
  chromium libboost-dev nlohmann-json3-dev
  libffi-dev
  libgmime-3.0-dev python3-aiosmtpd dovecot-core dovecot-pop3d
  unixodbc-dev odbcinst libsqliteodbc odbc-postgresql postgresql sqlite3
  pure-ftpd python3-pyftpdlib python3-openssl libtelnet-dev
  libreoffice-calc-nogui python3-uno libfreexl-dev liborcus-dev python3-openpyxl python3-xlsxwriter
  libsndfile1-dev libpulse-dev libasound2-dev pulseaudio pulseaudio-utils
  qt6-base-dev
  libatspi2.0-dev at-spi2-core dbus-x11 python3-pyatspi zenity gtk-3-examples
  dbus-daemon python3-gi gir1.2-atspi-2.0
  trayer
  xfwm4 stress-ng python3-tk gir1.2-gtk-3.0 python3-pyqt6
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# The database commands reach SQLite through the ODBC driver named "SQLite3". Its package
# registers it; on a machine whose odbcinst.ini lost the entry it is registered again.
if command -v odbcinst >/dev/null && ! odbcinst -q -d -n SQLite3 >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  template=$(mktemp)
  printf '[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\nSetup=libsqlite3odbc.so\n' > "$template"
  $SUDO odbcinst -i -d -f "$template" >/dev/null
  rm -f "$template"
fi
