# Sourced by the private sound servers' scripts: a process they started in
# the background is known by a file holding its id.

# stop_pid_file <file> [--group]: ends the process whose id the file holds
# (with --group, the process group it leads), waits for it to go and, if it
# has not after 5 s, kills it; the file is removed.
stop_pid_file() {
  [ -s "$1" ] || return 0
  local target
  target="$(cat "$1")"
  rm -f "$1"
  [ "${2:-}" = --group ] && target="-$target"
  kill -TERM -- "$target" 2>/dev/null || return 0
  for _ in $(seq 100); do
    kill -0 -- "$target" 2>/dev/null || return 0
    sleep 0.05
  done
  kill -KILL -- "$target" 2>/dev/null
}
