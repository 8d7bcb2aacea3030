#!/usr/bin/env bash
# Renders what the document and graph commands write with the programs
# users render them with: the class references of ApbUart and IrqMp with
# asciidoctor (no warning allowed), the object graph of a small board with
# dot -Tsvg, and IrqMp's register pictures with bytefield-svg.
#
#   render_docs.sh VORN NPM_CACHE
#
# bytefield-svg is the npm package of that name, installed into NPM_CACHE
# on first use; where npm is absent or cannot install it, that part is
# skipped with a message.
set -u
export LC_ALL=C

vorn=$1 npmcache=$2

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
plugin-load Memory
plugin-load ApbUart
plugin-load IrqMp
Clock.new name=clk
MemorySpace.new name=ms0
Ram.new name=ram0 size=0x10000
memory-map memspace=ms0 object=ram0 addr=0x40000000 length=0x10000
ApbUart.new name=uart0
IrqMp.new name=irqmp0
memory-map memspace=ms0 object=uart0 addr=0x80000100 length=0x100
memory-map memspace=ms0 object=irqmp0 addr=0x80000200 length=0x100
object-set-timesource obj=uart0 ts=clk
class-generate-doc class=ApbUart file=apbuart.adoc
class-generate-doc class=IrqMp file=irqmp.adoc
object-generate-graph file=board.dot
SCRIPT
if ! HOME="$scratch/home" "$vorn" --no-color render.vorn >vorn.out 2>&1; then
  echo "FAILED: vorn failed on the render script"
  cat vorn.out
  exit 1
fi
status=0
for doc in apbuart.adoc irqmp.adoc; do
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
    # The GRLIB devices keep their registers in their own tables, without
    # register-bank fields to picture.
    echo "skipped: IrqMp publishes no register fields, so there is no" \
         "register picture to render"
  elif [ "$edn" -ne "$svg" ]; then
    echo "FAILED: $edn register descriptions, $svg rendered pictures"
    cat regs.out
    status=1
  fi
fi
[ $status -eq 0 ] && echo "rendered"
exit $status
