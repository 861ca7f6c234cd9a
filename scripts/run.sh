#!/usr/bin/env bash
# Installs what running Sorvane needs, builds only the programs, and starts Sorvane with any
# arguments given, as the user who asked: through sudo or pkexec that is the user who called it,
# never root, whose home and display are not the player's.
set -euo pipefail
cd "$(dirname "$0")/.."

user=""
if [ "$(id -u)" -eq 0 ]; then
  if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    user="$SUDO_USER"
  elif [ -n "${PKEXEC_UID:-}" ] && [ "$PKEXEC_UID" != 0 ]; then
    user="$(getent passwd "$PKEXEC_UID" | cut -d: -f1)"
  fi
  if [ -z "$user" ]; then
    echo "run.sh: started as root with no user behind it (no SUDO_USER or PKEXEC_UID)." >&2
    echo "Sorvane backs up the saves of the user who runs it and is never started as root:" >&2
    echo "run scripts/run.sh as that user (it asks sudo for the packages) or with sudo from that" >&2
    echo "user's session." >&2
    exit 1
  fi
fi

scripts/install-deps.sh --programs

# Build as the owner of the checkout, so that the build folder stays theirs (unless an earlier
# build left it to someone else).
owner="$(stat -c %U .)"
if [ -e build ] && [ "$(stat -c %U build)" != "$owner" ]; then owner="$(id -un)"; fi
if [ "$(id -u)" -eq 0 ] && [ "$owner" != root ]; then
  runuser -u "$owner" -- scripts/build.sh --programs
else
  scripts/build.sh --programs
fi

if [ -z "$user" ]; then
  exec build/bin/Sorvane "$@"
fi

# From root to the user: the user's own home, session bus and runtime folder, and the display that
# sudo kept.
uid="$(id -u "$user")"
home="$(getent passwd "$user" | cut -d: -f6)"
vars=(HOME="$home" USER="$user" LOGNAME="$user" PATH="/usr/local/bin:/usr/bin:/bin" LANG="${LANG:-C.UTF-8}")
for v in DISPLAY WAYLAND_DISPLAY XAUTHORITY LANGUAGE LC_ALL LC_MESSAGES QT_SCALE_FACTOR; do
  [ -n "${!v:-}" ] && vars+=("$v=${!v}")
done
if [ -z "${XAUTHORITY:-}" ] && [ -f "$home/.Xauthority" ]; then vars+=(XAUTHORITY="$home/.Xauthority"); fi
if [ -d "/run/user/$uid" ]; then
  vars+=(XDG_RUNTIME_DIR="/run/user/$uid")
  [ -S "/run/user/$uid/bus" ] && vars+=(DBUS_SESSION_BUS_ADDRESS="unix:path=/run/user/$uid/bus")
fi
exec runuser -u "$user" -- env -i "${vars[@]}" "$PWD/build/bin/Sorvane" "$@"
