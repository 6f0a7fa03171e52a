# Sourced first by every script: stop at the first command that fails, and say on standard error which
# one it was, since many fail without a word (a missing program inside $(...), a grep that finds nothing).
# A subshell's failure is told once, by the command in the script that ran it.
set -Eeuo pipefail
trap 'strict_status=$? strict_line=$LINENO
      [ "$BASH_SUBSHELL" -gt 0 ] || echo "${0##*/}: line $strict_line of ${BASH_SOURCE[0]##*/}:" \
          "\"$BASH_COMMAND\" failed with status $strict_status" >&2' ERR
