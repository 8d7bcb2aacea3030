#!/usr/bin/env bash
# Renders what the document and graph commands write with the programs
# users render them with: the class references of Leon3, ApbUart and IrqMp
# with asciidoctor (no warning allowed), the object graph of the LEON3 board
# with dot -Tsvg, and IrqMp's register pictures with bytefield-svg.
#
#   render_docs.sh VORN NPM_CACHE BOARD
#
# bytefield-svg is the npm package of that name, installed into NPM_CACHE
# on first use; where npm is absent or cannot install it, that part is
# skipped with a message.
set -u
export LC_ALL=C

vorn=$1 npmcache=$2 board=$3

for program in asciidoctor dot; do
  if ! command -v $program >/dev/null 2>&1; then
    echo "FAILED: $program is needed (Debian packages asciidoctor, graphviz;" \
         "build.sh installs them)"
    exit 1
  fi
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-render-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home" "$scratch/regs"
cd "$scratch" || exit 1

cat >render.vorn <<'SCRIPT'
class-generate-doc class=Leon3 file=leon3.adoc
class-generate-doc class=ApbUart file=apbuart.adoc
class-generate-doc class=IrqMp file=irqmp.adoc
object-generate-graph file=board.dot
SCRIPT
if ! HOME="$scratch/home" "$vorn" --no-color "$board" render.vorn \
    >vorn.out 2>&1; then
  echo "FAILED: vorn failed on the render script"
  cat vorn.out
  exit 1
fi
status=0
for doc in leon3.adoc apbuart.adoc irqmp.adoc; do
  if ! asciidoctor --failure-level=WARN -o "${doc%.adoc}.html" "$doc" \
      >"$doc.log" 2>&1; then
    echo "FAILED: asciidoctor warns on $doc:"
    cat "$doc.log"
    status=1
  fi
done
if ! dot -Tsvg board.dot -o board.svg 2>dot.log || ! grep -q '<svg' board.svg
then
  echo "FAILED: dot could not render the object graph:"
  cat dot.log board.dot
  status=1
fi
for node in cpu0 apbuart irqMp gpTimer mem console; do
  if ! grep -q "$node" board.svg; then
    echo "FAILED: the board's graph lacks $node"
    status=1
  fi
done

# Without dot and bytefield-svg, and with paths that cannot be written, the
# commands say so and the script goes on.
mkdir empty
cat >missing.vorn <<'SCRIPT'
plugin-load IrqMp
object-generate-graph file=graph.dot display=1
class-generate-reg-images class=IrqMp dir=regs
class-generate-doc class=IrqMp file=no/such/dir/irqmp.adoc
if try object-generate-graph file=no/such/dir/graph.dot {
  echo "graph written"
} else {
  echo "graph refused"
}
echo "went on"
SCRIPT
PATH="$scratch/empty" HOME="$scratch/home" "$vorn" --no-color missing.vorn \
  >missing.out 2>&1
for text in "could not run 'dot'; is it installed?" \
    "could not run 'bytefield-svg'; is it installed?" \
    "class reference of 'IrqMp': could not write 'no/such/dir/irqmp.adoc'" \
    "object graph: could not write 'no/such/dir/graph.dot'" \
    "graph refused" "went on"; do
  if ! grep -qF "$text" missing.out; then
    echo "FAILED: no \"$text\" without the renderers:"
    cat missing.out
    status=1
  fi
done
rm -f regs/*

# Register pictures.
bytefield=
if command -v bytefield-svg >/dev/null 2>&1; then
  bytefield=$(command -v bytefield-svg)
elif [ -x "$npmcache/node_modules/.bin/bytefield-svg" ]; then
  bytefield=$npmcache/node_modules/.bin/bytefield-svg
elif command -v npm >/dev/null 2>&1; then
  mkdir -p "$npmcache"
  if npm install --prefix "$npmcache" --no-audit --no-fund bytefield-svg \
      >npm.log 2>&1; then
    bytefield=$npmcache/node_modules/.bin/bytefield-svg
  else
    echo "skipped: npm could not install bytefield-svg (see below)"
    tail -5 npm.log
  fi
else
  echo "skipped: npm is not installed, so the register pictures are not" \
       "rendered"
fi
if [ -n "$bytefield" ]; then
  mkdir bin && ln -s "$bytefield" bin/bytefield-svg
  cat >regs.vorn <<'SCRIPT'
plugin-load IrqMp
class-generate-reg-images class=IrqMp dir=regs
SCRIPT
  PATH="$scratch/bin:$PATH" HOME="$scratch/home" "$vorn" --no-color regs.vorn \
    >regs.out 2>&1
  edn=$(ls regs/*.edn 2>/dev/null | wc -l)
  svg=$(grep -l '<svg' regs/*.svg 2>/dev/null | wc -l)
  if [ "$edn" -eq 0 ]; then
    echo "FAILED: no register description of IrqMp was written"
    cat regs.out
    status=1
  elif [ "$edn" -ne "$svg" ]; then
    echo "FAILED: $edn register descriptions, $svg rendered pictures"
    cat regs.out
    status=1
  fi
fi
[ $status -eq 0 ] && echo "rendered"
exit $status
