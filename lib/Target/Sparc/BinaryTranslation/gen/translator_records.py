#!/usr/bin/env python3
"""Writes the translator's meta records, the declarations of their emitters
and the instruction decoder, from the one description of the SPARC forms.

    translator_records.py TABLE EMITTERS_H RECORDS_H DECODER_CPP [SOURCE]...

TABLE is what forms_table writes. Each SOURCE is a source of the
translator: a record points at its emitter once a SOURCE defines it, and
at null (left to the interpreter) before.

The translator takes the forms of the kinds below, less those it leaves to
the interpreter. decode takes the words of every record; each decoder of
VARIANT_DECODERS only those of the forms its variant has, so that the
interpreter makes the others illegal instructions. A form that the
description splits off another for the assembler only (add_rr_g0 off add_rr: the same kind and mnemonic, its
words a subset of the other's) has no record of its own. The build fails
when two records could match one word, or when the description would
decode a word of a record as some other form.
"""
import re
import sys

TRANSLATED_KINDS = {
    'Alu', 'Sethi', 'Window', 'Load', 'Store', 'Atomic', 'Branch', 'Call',
    'Jump', 'StateRead', 'StateWrite', 'Fpop', 'FpLoad', 'FpStore',
}
# By stem: the multiply step and the multiply-accumulates; reads and writes
# of the ancillary state registers; writes of the PSR; the FSR and the
# floating-point queue. Alternate-space and quad-precision forms go too.
LEFT_TO_INTERPRETER = {
    'mulscc', 'umac', 'smac', 'rdasr', 'wrasr', 'wrpsr', 'wrpsr_partial',
    'ldfsr', 'stfsr', 'stdfq',
}
# The translator's spelling of the XNOR forms.
RENAMED = {'xnor': 'xorn', 'xnoxcc': 'xorncc'}
# The opcode fields the decision tree switches on, in this order of
# preference below op.
SELECTORS = ['op', 'op2', 'op3', 'cond', 'a', 'opf', 'i']
INSTRUCTION_SIZE = 4
# Decoders of one variant's set: the function and the variant.
VARIANT_DECODERS = [('decodeSparcV7', 'V7')]


class Form:
    def __init__(self, index, cols):
        (self.name, self.mnemonic, self.kind, match, mask, excl_match,
         excl_mask, flags, fields, variants) = cols
        self.index = index
        self.match, self.mask = int(match, 16), int(mask, 16)
        self.excl_match, self.excl_mask = int(excl_match, 16), int(excl_mask, 16)
        self.flags = int(flags, 16)
        self.fields = set() if fields == '-' else set(fields.split(','))
        self.variants = int(variants, 16)
        self.record = None

    def stem(self):
        s = re.sub(r'_r[ri](_g0)?$', '', self.name)
        return re.sub(r'_a?$', '', s)

    def record_name(self):
        lower = self.name.lower()
        stem = self.stem().lower()
        suffix = lower[len(stem):]
        return RENAMED.get(stem, stem) + ('' if suffix == '_' else suffix)

    def translated_kind(self):
        quad = self.kind == 'Fpop' and re.search(r'q$|^fqto', self.name.lower())
        return (self.kind in TRANSLATED_KINDS and 'asi' not in self.fields
                and self.stem() not in LEFT_TO_INTERPRETER and not quad)

    def within(self, other):
        """Every word of self is a word of other."""
        return (other.excl_mask == 0 and self.mask & other.mask == other.mask
                and self.match & other.mask == other.match)

    def overlaps(self, other):
        return (self.match ^ other.match) & self.mask & other.mask == 0

    def precedes(self, other):
        """Where both match, the description decodes the word as self."""
        a, b = bin(self.mask).count('1'), bin(other.mask).count('1')
        return a > b or (a == b and self.excl_mask != 0 and other.excl_mask == 0)


def fail(message):
    sys.exit('translator_records.py: ' + message)


def read_table(path):
    fields, variants, forms = {}, {}, []
    for line in open(path):
        cols = line.rstrip('\n').split('\t')
        if cols[0] == 'FIELD':
            fields[cols[1]] = (int(cols[2]), int(cols[3]))
        elif cols[0] == 'VARIANT':
            variants[cols[1]] = int(cols[2], 16)
        elif cols[0] == 'FORM':
            forms.append(Form(len(forms), cols[1:]))
    return fields, variants, forms


def select_records(forms):
    candidates = [f for f in forms if f.translated_kind()]
    records = []
    for c in candidates:
        hosts = [r for r in candidates if r is not c and c.within(r)
                 and r.kind == c.kind and r.mnemonic == c.mnemonic]
        if len(hosts) > 1:
            fail('%s lies within several forms' % c.name)
        if not hosts:
            records.append(c)
    for r in records:
        if r.excl_mask:
            fail('%s has an exclusion, which a record cannot hold' % r.name)
        r.record = r
    for c in candidates:
        if c.record is None:
            c.record = next(r for r in records if c.within(r))
    for i, a in enumerate(records):
        for b in records[i + 1:]:
            if a.overlaps(b):
                fail('%s and %s match one word' % (a.name, b.name))
        for f in forms:
            if f.record is not a and f.overlaps(a) and f.precedes(a):
                fail('the description decodes words of %s as %s' % (a.name, f.name))
    return records


def defined_emitters(sources, names):
    found = set()
    for path in sources:
        found.update(re.findall(r'\bvoid\s+emit_(\w+)\s*\([^;{)]*\)\s*\{',
                                open(path).read()))
    unknown = found - names
    if unknown:
        fail('emitters without a record: ' + ', '.join(sorted(unknown)))
    return found


def decision_tree(records, fields, used, indent):
    pad = '  ' * indent
    for name in SELECTORS:
        if name in used:
            continue
        low, width = fields[name]
        bits = ((1 << width) - 1) << low
        if any(r.mask & bits != bits for r in records):
            continue
        groups = {}
        for r in records:
            groups.setdefault((r.match & bits) >> low, []).append(r)
        if len(groups) < 2:
            continue
        out = ['%sswitch ((word >> %d) & 0x%xu) {' % (pad, low, (1 << width) - 1)]
        for value in sorted(groups):
            out.append('%scase 0x%x:' % (pad, value))
            out += decision_tree(groups[value], fields, used | {name}, indent + 1)
        out += ['%sdefault:' % pad, '%s  return nullptr;' % pad, '%s}' % pad]
        return out
    out = ['%sif ((word & 0x%08xu) == 0x%08xu)' % (pad, r.mask, r.match)
           + '\n%s  return &meta_%s;' % (pad, r.record_name()) for r in records]
    return out + ['%sreturn nullptr;' % pad]


BANNER = '// Made by translator_records.py from InstructionForms.def; do not edit.'
OPEN = ['namespace emugen {', '']
CLOSE = ['', '} // namespace emugen']


def write(path, lines):
    # An unchanged file keeps its time, so that editing an emitter rebuilds
    # the decoder and not every source that includes the headers.
    text = '\n'.join(lines) + '\n'
    try:
        if open(path).read() == text:
            return
    except OSError:
        pass
    open(path, 'w').write(text)


def main():
    if len(sys.argv) < 5:
        fail('usage: TABLE EMITTERS_H RECORDS_H DECODER_CPP [SOURCE]...')
    table, emitters_h, records_h, decoder_cpp = sys.argv[1:5]
    fields, variants, forms = read_table(table)
    records = select_records(forms)
    for r in records:
        for f in forms:
            if f.record is r and f.variants != r.variants:
                fail('%s and its record %s belong to other variants'
                     % (f.name, r.name))
    names = [r.record_name() for r in records]
    if len(set(names)) != len(names):
        fail('two records share a name')
    written = defined_emitters(sys.argv[5:], set(names))

    write(emitters_h, [
        BANNER, '// The emitter of every translated form.',
        '#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_EMITTERS_H',
        '#define VORN_TARGET_SPARC_BINARYTRANSLATION_EMITTERS_H', '',
        '#include "Target/Sparc/BinaryTranslation/InstructionInfo.h"', ''] + OPEN +
        ['void emit_%s(Runtime &runtime, InstructionState &state);' % n
         for n in names] + CLOSE + ['', '#endif'])

    write(records_h, [
        BANNER, '// The meta record of every translated form.',
        '#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_METARECORDS_H',
        '#define VORN_TARGET_SPARC_BINARYTRANSLATION_METARECORDS_H', '',
        '#include "Target/Sparc/BinaryTranslation/InstructionInfo.h"', '',
        '#include <cstddef>', ''] + OPEN +
        ['extern const InstructionInfo meta_%s;' % n for n in names] +
        ['', 'constexpr size_t metaRecordCount = %d;' % len(records),
         '/// In the order of the form description.',
         'extern const InstructionInfo *const metaRecords[metaRecordCount];'] +
        CLOSE + ['', '#endif'])

    out = [BANNER,
           '#include "Target/Sparc/BinaryTranslation/Decoder.h"',
           '#include "Target/Sparc/BinaryTranslation/Emitters.h"',
           '#include "Target/Sparc/BinaryTranslation/MetaRecords.h"', ''] + OPEN
    out.append('namespace {')
    for r in records:
        target = ('disp22Target' if 'disp22' in r.fields else
                  'disp30Target' if 'disp30' in r.fields else None)
        if target:
            out.append('uint32_t branchTargetDecode_%s(uint32_t pc, uint32_t word) '
                       '{\n  return vorn::sparc::%s(pc, word);\n}' % (r.record_name(), target))
    out += ['} // namespace', '']
    for r in records:
        n = r.record_name()
        target = ('branchTargetDecode_' + n if 'disp22' in r.fields
                  or 'disp30' in r.fields else 'nullptr')
        emit = 'emit_' + n if n in written else 'nullptr'
        out.append('const InstructionInfo meta_%s = {"%s", 0x%08xu, 0x%08xu, 0x%xu, %s, %s, %d};'
                   % (n, n, r.match, r.mask, r.flags, emit, target, INSTRUCTION_SIZE))
    out += ['', 'const InstructionInfo *const metaRecords[metaRecordCount] = {']
    out += ['    &meta_%s,' % n for n in names]
    out += ['};', '', 'const InstructionInfo *decode(uint64_t, uint32_t word) {']
    out += decision_tree(records, fields, set(), 1)
    out.append('}')
    for function, variant in VARIANT_DECODERS:
        bit = variants[variant]
        out += ['', 'const InstructionInfo *%s(uint64_t, uint32_t word) {'
                % function]
        out += decision_tree([r for r in records if r.variants & bit], fields,
                             set(), 1)
        out.append('}')
    out += ['', 'namespace {',
            'static_assert(vorn::sparc::instructionFormCount == %d, "one entry per form");'
            % len(forms),
            'const InstructionInfo *const FormRecords[vorn::sparc::instructionFormCount] = {']
    out += ['    %s, // %s' % ('&meta_' + f.record.record_name() if f.record else 'nullptr',
                              f.name) for f in forms]
    out += ['};', '} // namespace', '',
            'const InstructionInfo *recordOfForm(vorn::sparc::FormId form) {',
            '  size_t i = size_t(form);',
            '  return i < vorn::sparc::instructionFormCount ? FormRecords[i] : nullptr;',
            '}'] + CLOSE
    write(decoder_cpp, out)


main()
