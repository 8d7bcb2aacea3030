# Sourced by the guest tests with the vorn program in $vorn: exits with 77
# (skipped) while the LEON3 processor plug-in is not built, else makes the
# scratch directory $scratch with a fresh home in it, removed at exit.
plugins=$(dirname "$vorn")/../lib
if [ ! -e "$plugins/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in in $plugins"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-guest-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
