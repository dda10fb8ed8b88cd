# Sourced by the scripts that run under set -e: one that ends on a failed
# command says which, where, and with what status, instead of ending without
# a word. errtrace carries the trap into functions and subshells.
set -o errtrace
trap 'echo "${BASH_SOURCE[0]}: line ${LINENO}: \"${BASH_COMMAND}\" failed with status $?" >&2' ERR
