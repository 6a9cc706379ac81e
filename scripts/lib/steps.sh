# Sourced by the scripts after `set -euo pipefail`: a command that fails and
# so ends the script leaves a last line naming the script, the command and
# its status, never silence (a command substitution or a pipeline that
# fails, too).
qn_script=${qn_script:-$(basename "$0")}
set -E
qn_step_failed() {
  local status=$1 command=$2 line=$3
  # Only the script's own shell: a subshell's failure is told once, by the
  # command that ran it.
  [ "$BASHPID" = "$$" ] || return "$status"
  echo "$qn_script: stopped: \`$command\` (line $line) exited with status $status" >&2
}
trap 'qn_step_failed $? "$BASH_COMMAND" "$LINENO"' ERR
