# SPDX-License-Identifier: MIT
# A terminal that takes no output (a stalled link): SIGTERM, SIGINT, SIGHUP and
# SIGQUIT still end the program at once, and so does its normal way out.
set -u
if ! command -v python3 >/dev/null 2>&1; then
  echo "skipped: python3 is not installed"
  exit 77  # CTest reports it as skipped
fi
exec python3 "$(dirname "$0")/stalled_terminal.py" "$(realpath "$1")" "$(realpath "$2")/keyecho"
