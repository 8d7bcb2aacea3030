# Sourced by the guest tests with the vorn program in $vorn: exits with 77
# (skipped) while the processor plug-in the guest needs ($guestProcessor,
# Leon3 when unset) is not built, else makes the scratch directory $scratch
# with a fresh home in it, removed at exit.
guestProcessor=${guestProcessor:-Leon3}
plugins=$(dirname "$vorn")/../lib
if [ ! -e "$plugins/libVORN$guestProcessor.so" ]; then
  echo "skipped: no ${guestProcessor^^} processor plug-in in $plugins"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-guest-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
