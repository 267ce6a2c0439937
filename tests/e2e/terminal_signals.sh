# SPDX-License-Identifier: MIT
# Every signal family on a terminal with a claimed port: ending signals, crash
# signals and SIGPIPE from a --prn FIFO (signals_terminal.py).
set -u
if ! command -v python3 >/dev/null 2>&1; then
  echo "skipped: python3 is not installed"
  exit 77
fi
FAKE="$(realpath "$2")/tests/libparport_fake.so"
if [ ! -e "$FAKE" ]; then
  echo "skipped: the parport stand-in is not built"
  exit 77
fi
exec python3 "$(dirname "$0")/signals_terminal.py" "$(realpath "$1")" "$FAKE"
