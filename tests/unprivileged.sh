#!/usr/bin/env bash
# Runs a built program as an unprivileged user: for a case that needs a
# limit root is not held to (a number of processes, say).
# Usage: unprivileged.sh [--whole-folder] <program> [arguments...]
#        unprivileged.sh --user-of <process id>
#
# Run by anyone else, it just runs the program: they are held already. Run
# by root, the program is started from a copy in a folder any user can
# reach (the checkout may lie where only root may go, such as root's home
# folder) as a user id of its own, which no other process runs as, so no
# other case's processes count against its limits. The process keeps this
# script's process id, so whoever started it may signal and wait for it;
# the copy is removed once the program is running. The working folder is
# the caller's: it must be one the user may enter. Sanitizer suppression
# files named in the *SAN_OPTIONS are copied along for the same reason.
# Exits with 77 (a skip to ctest) when root cannot drop its privileges here.
#
# --whole-folder: the program's whole folder (a run folder with what the
# program reads) is copied, not only the program, and the program runs in
# the copy as its working folder; the copy is removed once it has ended.
# --user-of: prints the user id the program started under that process id
# runs as, for a case that counts the user's tasks.
set -euo pipefail

usage() {
  echo "usage: unprivileged.sh [--whole-folder] <program> [arguments...]" >&2
  echo "       unprivileged.sh --user-of <process id>" >&2
  exit 2
}

# Above the ids of named users and of systemd's dynamic ones; unique among
# the wrappers running now, as this process id is.
readonly first_unnamed_uid=200000

if [ "${1:-}" = --user-of ]; then
  [ "$#" = 2 ] || usage
  if [ "$(id -u)" = 0 ]; then echo $((first_unnamed_uid + $2)); else id -u; fi
  exit 0
fi
whole_folder=false
if [ "${1:-}" = --whole-folder ]; then
  whole_folder=true
  shift
fi
[ "$#" -ge 1 ] || usage
program="$(realpath "$1")"
shift
if [ "$(id -u)" != 0 ]; then
  if $whole_folder; then cd "$(dirname "$program")"; fi
  exec "$program" "$@"
fi

if ! command -v setpriv >/dev/null; then
  echo "unprivileged.sh: setpriv (util-linux) is not installed; cannot drop root's privileges" >&2
  exit 77
fi

uid=$((first_unnamed_uid + $$))

reachable="$(mktemp -d /tmp/quillfen_unprivileged.XXXXXX)"
chmod 755 "$reachable"
if $whole_folder; then
  cp -R "$(dirname "$program")" "$reachable/folder"
  chmod -R a+rX "$reachable/folder"
  copy="$reachable/folder/$(basename "$program")"
  cd "$reachable/folder"
else
  copy="$reachable/$(basename "$program")"
  cp "$program" "$copy"
fi
chmod 755 "$copy"

for variable in ASAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS UBSAN_OPTIONS; do
  options="${!variable:-}"
  [[ "$options" == *suppressions=* ]] || continue
  rewritten=""
  IFS=: read -ra parts <<<"$options"
  for part in "${parts[@]}"; do
    if [[ "$part" == suppressions=* ]]; then
      file="${part#suppressions=}"
      cp "$file" "$reachable/${variable}.supp"
      chmod 644 "$reachable/${variable}.supp"
      part="suppressions=$reachable/${variable}.supp"
    fi
    rewritten="${rewritten:+$rewritten:}$part"
  done
  export "$variable=$rewritten"
done

# The copy goes once the program runs from it (Linux keeps a running
# file's contents), or once this process has ended; the watcher keeps
# none of the caller's output open.
wrapper=$$
(
  deadline=$((SECONDS + 120))
  while kill -0 "$wrapper" 2>/dev/null && [ "$SECONDS" -le "$deadline" ]; do
    [ "$(readlink "/proc/$wrapper/exe" 2>/dev/null)" = "$copy" ] && break
    sleep 0.05
  done
  # The suppressions are read at start-up, but a leak check reads its own
  # at exit, and a run folder is read all along: wait for the end then.
  if $whole_folder || compgen -G "$reachable/*.supp" >/dev/null; then
    while kill -0 "$wrapper" 2>/dev/null; do sleep 0.2; done
  fi
  rm -rf "$reachable"
) </dev/null >/dev/null 2>&1 &

exec setpriv --reuid="$uid" --regid="$uid" --clear-groups -- "$copy" "$@"
