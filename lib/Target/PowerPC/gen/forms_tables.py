#!/usr/bin/env python3
"""Writes the code made from the PowerPC form description.

    forms_tables.py FORMS GETTERS TREE

FORMS is the preprocessed description (forms_dump.cpp). GETTERS receives
the exported operand getters of the e500's forms, with the target decoders
and on-page tests of its direct branches; TREE the decode trees, one switch
tree per variant, behind decodeForm.
"""
import re
import sys

VARIANTS = [('E500', 'PPC_E500'), ('750', 'PPC_750')]


def parse(text):
    fields = {n.strip(): (g.strip(), s.strip() == 'true') for n, g, s in
              re.findall(r'@FIELD~([^~]*)~([^~]*)~([^@]*)@', text)}
    forms = []
    for name, op, exam, variants, syntax in re.findall(
            r'@FORM~([^~]*)~([^~]*)~([^~]*)~([^~]*)~([^@]*)@', text):
        forms.append({'name': name.strip(), 'op': int(op.strip().rstrip('u'), 0),
                      'exam': int(exam.strip().rstrip('u'), 0),
                      'variants': [v for _, v in VARIANTS if v in variants],
                      'syntax': syntax.strip().strip('"')})
    declared = {n.strip(): f.strip().strip('"') for n, f in
                re.findall(r'@DECLARED~([^~]*)~([^@]*)@', text)}
    return fields, forms, declared


def carried(form, fields, declared):
    out = []
    for w in form['syntax'].split() + declared.get(form['name'], '').split():
        if w in fields and w not in out:
            out.append(w)
    return out


def getters(fields, forms, declared):
    out = ['// Made by forms_tables.py from InstructionForms.def.',
           '#include "Target/PowerPC/InstructionForms.h"', '',
           'using namespace vorn::powerpc;',
           '#define VORN_EXPORT __attribute__((visibility("default")))',
           '#define VORN_FIELD(F) fieldValue(OperandField::F, w)',
           '#define VORN_FORM(F) instructionForm(FormId::F)', '',
           'extern "C" {']
    for f in forms:
        if 'PPC_E500' not in f['variants']:
            continue
        name = f['name']
        for field in carried(f, fields, declared):
            getter, signed = fields[field]
            ty, kind = ('int32_t', 's') if signed else ('uint32_t', 'u')
            out.append('VORN_EXPORT %s emu__getField_%s_%s_%s(uint32_t w) '
                       '{ return %s(VORN_FIELD(%s)); }'
                       % (ty, name, getter, kind, ty, field))
        if (f['op'] >> 26) in (16, 18):
            out.append('VORN_EXPORT uint32_t branchTargetDecode_%s(uint32_t pc, '
                       'uint32_t w) { return branchTarget(VORN_FORM(%s), pc, w); }'
                       % (name, name))
            out.append('VORN_EXPORT bool emu__isVariant_%s_onpage(uint32_t pc, '
                       'uint32_t w, uint32_t) { return branchOnPage(VORN_FORM(%s), '
                       'pc, w); }' % (name, name))
    out.append('}')
    return out


def tree(forms, known, depth):
    """A switch tree over the forms, whose bits in known are decided."""
    pad = '  ' * depth
    if not forms:
        return [pad + 'return FormId::Count;']
    common = ~known & 0xFFFFFFFF
    for f in forms:
        common &= f['exam']
    if len(forms) == 1 or common == 0:
        out = []
        for f in forms:
            rest = f['exam'] & ~known & 0xFFFFFFFF
            if rest:
                out.append(pad + 'if ((w & 0x%08Xu) == 0x%08Xu)'
                           % (rest, f['op'] & rest))
                out.append(pad + '  return FormId::%s;' % f['name'])
            else:
                out.append(pad + 'return FormId::%s;' % f['name'])
                return out
        return out + [pad + 'return FormId::Count;']
    groups = {}
    for f in forms:
        groups.setdefault(f['op'] & common, []).append(f)
    out = [pad + 'switch (w & 0x%08Xu) {' % common]
    for value in sorted(groups):
        out.append(pad + 'case 0x%08Xu:' % value)
        out += tree(groups[value], known | common, depth + 1)
    out += [pad + 'default:', pad + '  return FormId::Count;', pad + '}']
    return out


def trees(forms):
    out = ['// Made by forms_tables.py from InstructionForms.def.',
           '#include "Target/PowerPC/InstructionForms.h"', '',
           'namespace vorn {', 'namespace powerpc {', '', 'namespace {']
    for suffix, bit in VARIANTS:
        out += ['', 'FormId decode%s(uint32_t w) {' % suffix]
        out += tree([f for f in forms if bit in f['variants']], 0, 1)
        out.append('}')
    out += ['', '} // namespace', '',
            'FormId decodeForm(uint32_t word, Variant v) {']
    for suffix, bit in VARIANTS:
        out.append('  if (v == %s)' % bit)
        out.append('    return decode%s(word);' % suffix)
    out += ['  return FormId::Count;', '}', '', '} // namespace powerpc',
            '} // namespace vorn']
    return out


def main():
    fields, forms, declared = parse(open(sys.argv[1]).read())
    open(sys.argv[2], 'w').write('\n'.join(getters(fields, forms, declared)) + '\n')
    open(sys.argv[3], 'w').write('\n'.join(trees(forms)) + '\n')


main()
