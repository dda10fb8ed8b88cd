# Sourced by the scripts that run under set -e: one that ends on a failed
# command says which, where, and with what status, instead of ending without
# a word. errtrace carries the trap into functions. Only the script's own
# shell speaks: a failure inside a command substitution (which set -e does
# not end) or a subshell is told by the command that ran it.
set -o errtrace
trap 'failed_status=$?; ((BASHPID != $$)) ||
  echo "${BASH_SOURCE[0]}: line ${LINENO}: \"${BASH_COMMAND}\" failed with status $failed_status" >&2' ERR
