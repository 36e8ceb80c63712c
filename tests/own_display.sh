#!/usr/bin/env bash
# Runs a command on an X server of its own. Windows of tests running in
# parallel on one server would take each other's focus and move each
# other's pointer; on a server of its own a test sees only its own windows.
# The screen is 1280x720x24 unless OWN_DISPLAY_SCREEN names another
# (WIDTHxHEIGHTxDEPTH); OWN_DISPLAY_SERVER_ARGS are further arguments for the
# server (for example "-maxclients 64").
set -u
screen=${OWN_DISPLAY_SCREEN:-1280x720x24}
read -r -a server_args <<<"${OWN_DISPLAY_SERVER_ARGS:-}"
display_file=$(mktemp)
# -noreset: the server would otherwise restart whenever its last client leaves
# (a test tool that just looked), refusing the program that connects then.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "${server_args[@]}" \
  3>"$display_file" 2>/dev/null &
server=$!
# As long as the server is starting, up to a minute: a busy machine starts
# it late.
deadline=$((SECONDS + 60))
while [ "$SECONDS" -le "$deadline" ]; do
  [ -s "$display_file" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$display_file" ]; then
  echo "own_display.sh: Xvfb did not start" >&2
  rm -f "$display_file"
  exit 1
fi
export DISPLAY=":$(head -n1 "$display_file")"
# For a test that stops the server for a while.
export OWN_DISPLAY_SERVER_PID=$server
# What the test may change for every client (the keyboard layout) is told by
# this: a server of its own.
export QUILLFEN_OWN_DISPLAY="$DISPLAY"
rm -f "$display_file"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
