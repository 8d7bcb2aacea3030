#!/usr/bin/env python3
"""Writes the exported field getters, branch-target decoders and on-page
tests of every SPARC instruction form.

    field_getters.py FORMS OUT

FORMS is the preprocessed form description, one "@FORM~name~match~target@"
record per form; OUT the C++ file to write.
"""
import re
import sys

FIELDS = {
    'rd': ('u', 'sem::rdField(w)'),
    'rs1': ('u', 'sem::rs1Field(w)'),
    'rs2': ('u', 'sem::rs2Field(w)'),
    'simm13': ('s', 'sem::simm13(w)'),
    'usimm13': ('u', 'sem::uimm13(w)'),
    'imm22': ('s', 'int32_t(w << 10) >> 10'),
    'uimm22': ('u', 'sem::imm22(w)'),
    'disp30': ('s', 'int32_t(w << 2) >> 2'),
    'asi': ('u', 'sem::asiField(w)'),
}
ALTERNATE = {'casa', 'lda', 'ldda', 'ldsba', 'ldsha', 'ldstuba', 'lduba',
             'lduha', 'sta', 'stba', 'stda', 'stha', 'swapa'}
TRAPS = {'ta', 'tn', 'tne', 'te', 'tg', 'tle', 'tge', 'tl', 'tgu', 'tleu',
         'tcc', 'tcs', 'tpos', 'tneg', 'tvc', 'tvs'}


def fields(name, target):
    """The getters of a form, by the form's name and target kind."""
    if target == 'Disp22':
        return ['imm22']
    if target == 'Disp30':
        return ['disp30']
    if name in ALTERNATE:
        return ['asi', 'rd', 'rs1', 'rs2']
    if name in ('rdasr', 'rdpsr', 'rdwim', 'rdtbr'):
        return ['rd', 'rs1']
    if name == 'rdy':
        return ['rd']
    if name in ('sethi', 'unimp'):
        return ['uimm22', 'rd']
    if name == 'stbar':
        return ['rs2']
    stem, _, shape = name.rpartition('_')
    if stem in TRAPS:
        return ['rs1', 'usimm13'] if shape == 'ri' else ['rs1', 'rs2']
    if name in ('wrpsr_ri', 'wry_ri') or name.endswith('_ri_g0'):
        return ['rs1', 'simm13']
    if name in ('wrpsr_rr', 'wry_rr') or name.endswith('_rr_g0'):
        return ['rs1', 'rs2']
    if shape == 'ri':
        return ['rd', 'rs1', 'simm13']
    return ['rd', 'rs1', 'rs2']


def main():
    records = re.findall(r'@FORM~([^~]*)~([^~]*)~([^@]*)@', open(sys.argv[1]).read())
    out = ['// Made by field_getters.py from InstructionForms.def.',
           '#include "Target/Sparc/Interpreter/FormTraits.h"',
           '#include "Target/Sparc/Semantics/Operands.h"', '',
           'using namespace vorn::sparc;',
           '#define VORN_EXPORT __attribute__((visibility("default")))',
           '#define VORN_TARGET(F) branchTarget(instructionForm(FormId::F), pc, w)',
           '', 'extern "C" {']
    getters = decoders = tests = 0
    for name, match, target in records:
        name, target = name.strip(), target.strip()
        match = int(eval(re.sub(r'uint32_t|(?<=[0-9a-fA-F])u\b', '', match)))
        for f in fields(name, target):
            kind, expr = FIELDS[f]
            field = {'usimm13': 'simm13', 'uimm22': 'imm22'}.get(f, f)
            ty = 'uint32_t' if kind == 'u' else 'int32_t'
            out.append('VORN_EXPORT %s emu__getField_%s_%s_%s(uint32_t w) '
                       '{ return %s(%s); }' % (ty, name, field, kind, ty, expr))
            getters += 1
        if target in ('Disp22', 'Disp30'):
            out.append('VORN_EXPORT int32_t branchTargetDecode_%s(uint32_t pc, '
                       'uint32_t w) { return int32_t(VORN_TARGET(%s)); }'
                       % (name, name))
            decoders += 1
            op2, cond = (match >> 22) & 7, (match >> 25) & 15
            if target == 'Disp30' or (op2 in (2, 6) and cond != 0):
                out.append('VORN_EXPORT bool emu__isVariant_%s_onpage(uint32_t pc, '
                           'uint32_t w, uint32_t) { return '
                           'interp::targetOnPage(pc, VORN_TARGET(%s)); }'
                           % (name, name))
                tests += 1
    out.append('}')
    assert (getters, decoders, tests) == (939, 97, 61), (getters, decoders, tests)
    open(sys.argv[2], 'w').write('\n'.join(out) + '\n')


main()
