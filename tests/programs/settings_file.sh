#!/usr/bin/env bash
# The set-up's settings file: build.sh, sourced, makes it where a user has
# none, and vorn then starts without reporting it missing; a file that is
# there, or a link where it would go, is left as it was; a home where it
# cannot be made does not stop the set-up.
#
#   settings_file.sh BUILD_SH VORN
set -u
export LC_ALL=C
build_sh=$1 vorn=$2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-settings-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

failed=0
fail() {
  echo "FAILED: $1"
  failed=1
}

# set_up HOME: the set-up's step in that home; its status.
set_up() {
  (cd "$scratch" && HOME=$1 && source "$build_sh" && settings_file) \
    >"$scratch/set_up.out" 2>&1
}
# vorn_in HOME: vorn reading one setting there.
vorn_in() {
  (cd "$scratch" && env -u VORN_LOG_STDERR HOME="$1" "$vorn" --no-color \
     --run-command-string "config-bool logging/stderr") \
    >"$scratch/out" 2>"$scratch/err" </dev/null
}
settings=.config/vorn/config.yaml

# No settings file, not even its directory: made, and vorn is quiet.
fresh=$scratch/fresh
mkdir "$fresh"
vorn_in "$fresh"
grep -qF "Could not open $fresh/.config/vorn//config.yaml" "$scratch/err" ||
  fail "without a settings file vorn does not say so"
rm -rf "$fresh/.config"
set_up "$fresh" || fail "the set-up failed in a fresh home"
[ -f "$fresh/$settings" ] || fail "no settings file made in a fresh home"
vorn_in "$fresh"
if [ -s "$scratch/err" ] || [ "$(cat "$scratch/out")" != "logging/stderr: false" ]; then
  fail "vorn does not read the settings file made by the set-up quietly"
  cat "$scratch/out" "$scratch/err"
fi

# A user's own file: not a byte or a time stamp changed, and it is read.
own=$scratch/own
mkdir -p "$own/.config/vorn"
printf 'logging:\n  stderr: true\n' >"$own/$settings"
touch -d '2020-01-02 03:04:05' "$own/$settings"
before=$(stat -c '%s %Y %i' "$own/$settings")
set_up "$own" || fail "the set-up failed beside a user's settings file"
[ "$(stat -c '%s %Y %i' "$own/$settings")" = "$before" ] ||
  fail "the set-up touched a user's settings file"
[ "$(cat "$own/$settings")" = "$(printf 'logging:\n  stderr: true')" ] ||
  fail "the set-up changed a user's settings file"
vorn_in "$own"
grep -qx "logging/stderr: true" "$scratch/out" ||
  fail "vorn does not read the user's setting after the set-up"

# A link where the file would go is the user's too, even a dangling one.
linked=$scratch/linked
mkdir -p "$linked/.config/vorn"
ln -s "$scratch/elsewhere.yaml" "$linked/$settings"
set_up "$linked" || fail "the set-up failed beside a link"
[ -e "$scratch/elsewhere.yaml" ] && fail "the set-up wrote through a link"
[ -L "$linked/$settings" ] || fail "the set-up replaced a link"

# A home where nothing can be made: said, and the set-up goes on.
if set_up /dev/null; then
  grep -qF "Could not make /dev/null/$settings" "$scratch/set_up.out" ||
    fail "an unmakeable settings file is not reported"
else
  fail "an unmakeable settings file stops the set-up"
fi

exit $failed
