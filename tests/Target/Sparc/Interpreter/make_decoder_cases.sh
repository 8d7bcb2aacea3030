#!/usr/bin/env bash
# Writes DecoderCases.inc: one instruction per SPARC form, assembled by
# binutils (sparc64-linux-gnu-as -32 -Aleon) and read back with objdump, as
# {address, word, expected form, branch target or 0}. Run from anywhere;
# needs the cross binutils and python3.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The form list from the one description: name|mnemonic|syntax.
cat > "$work/dump.cpp" <<'CPP'
#define SPARC_FORM(N,M,Ma,Mk,EM,EK,F,T,V,S) @FORM~N~M~S~Ma~Mk@
#include "lib/Target/Sparc/InstructionForms.def"
CPP
g++ -E -P -I"$root" "$work/dump.cpp" | tr '\n' ' ' | grep -o '@FORM~[^@]*@' > "$work/forms.txt"

python3 - "$work/forms.txt" "$work/forms.s" "$work/names.txt" <<'PY'
import re, sys
forms, asm, names = sys.argv[1:4]
ops = {'rs1': '%g1', 'rs2': '%g2', 'rd': '%o2', 'simm13': '5', 'uimm13': '5',
       'imm22': '0x1234', 'disp22': 'target', 'disp30': 'target', 'asi': '10',
       'rd:fpr': '%f4', 'rs1:fpr': '%f8', 'rs2:fpr': '%f12',
       'rs1:asr': '%asr17', 'rd:asr': '%asr18'}
coproc = {'ldc': ('ld', 'load', '%c3'), 'ldcsr': ('ld', 'load', '%csr'),
          'lddc': ('ldd', 'load', '%c4'), 'stc': ('st', 'store', '%c3'),
          'stcsr': ('st', 'store', '%csr'), 'stdcq': ('std', 'store', '%cq'),
          'stdc': ('std', 'store', '%c4')}
out, order = ['\t.text'], []
for line in open(forms):
    f = line.strip().strip('@').split("~")
    name = f[1].strip()
    mnem = ''.join(re.findall(r'"([^"]*)"', f[2]))
    syntax = ' '.join(re.findall(r'"([^"]*)"', f[3]))
    match, mask = f[4].strip(), f[5].strip()
    stem, _, shape = name.rpartition('_')
    if name.startswith('wrpsr_partial'):
        # No assembler syntax for a PSR write with rd 1: the raw word.
        word = eval(match.replace('uint32_t', '').replace('u', '')) | (1 << 25) | (1 << 14) | 2 | (0x2000 if shape == 'ri' else 0)
        out.append('\t.word 0x%08x' % word)
    elif stem in coproc:
        m, kind, reg = coproc[stem]
        addr = '[%g1 + 5]' if shape == 'ri' else '[%g1 + %g2]'
        out.append('\t%s %s, %s' % (m, addr, reg) if kind == 'load'
                   else '\t%s %s, %s' % (m, reg, addr))
    else:
        text = ' '.join(ops.get(t, t) for t in syntax.split())
        text = re.sub(r'\] (\d+)', r'] \1', text)
        out.append('\t%s %s' % (mnem, text))
    order.append(name)
open(asm, 'w').write('\n'.join(out + ['target:', '\tnop']) + '\n')
open(names, 'w').write('\n'.join(order) + '\n')
PY

sparc64-linux-gnu-as -32 -Aleon -W -o "$work/forms.o" "$work/forms.s"
sparc64-linux-gnu-objdump -d "$work/forms.o" > "$work/forms.dis"

python3 - "$work/forms.dis" "$work/names.txt" > "$here/DecoderCases.inc" <<'PY'
import re, sys
dis, names = sys.argv[1:3]
names = [n.strip() for n in open(names) if n.strip()]
rows = []
for line in open(dis):
    m = re.match(r'\s*([0-9a-f]+):\s+((?:[0-9a-f]{2} ){4})\s*(.*)', line)
    if not m:
        continue
    addr, word, text = int(m.group(1), 16), m.group(2).replace(' ', ''), m.group(3)
    t = re.search(r'\s([0-9a-f]+) <target', text)
    rows.append((addr, word, int(t.group(1), 16) if t else 0, text.strip()))
rows = rows[:len(names)]
assert len(rows) == len(names), (len(rows), len(names))
print('// Made by make_decoder_cases.sh from binutils output; do not edit.')
for (addr, word, target, text), name in zip(rows, names):
    text = text.replace('\\', '\\\\').replace('"', '\\"').replace('\t', ' ')
    print('{0x%x, 0x%s, "%s", 0x%x, "%s"},' % (addr, word, name, target, text))
PY
echo "wrote $here/DecoderCases.inc"
