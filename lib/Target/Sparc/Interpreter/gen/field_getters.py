#!/usr/bin/env python3
"""Writes the exported field getters, branch-target decoders and on-page
tests of every SPARC instruction form.

    field_getters.py FORMS OUT [VARIANT=OUT]...

FORMS is the preprocessed form description (forms_dump.cpp); OUT the C++
file of what every variant shares. Each VARIANT=OUT pair (SPARC_MAC=...)
writes the getters of the fields that forms carry in that variant only.
"""
import re
import sys

HEADER = ['// Made by field_getters.py from InstructionForms.def.',
          '#include "Target/Sparc/Interpreter/FormTraits.h"', '',
          'using namespace vorn::sparc;',
          '#define VORN_EXPORT __attribute__((visibility("default")))',
          '#define VORN_FIELD(F) fieldValue(OperandField::F, w)',
          '#define VORN_TARGET(F) branchTarget(instructionForm(FormId::F), pc, w)',
          '', 'extern "C" {']


def field_names(expr):
    """The operand fields named in a field-set expression."""
    return re.findall(r'\bSPARC_F_(\w+)', expr)


def getter(fields, form, field):
    getter_name, signed = fields[field]
    ty, kind = ('int32_t', 's') if signed else ('uint32_t', 'u')
    return ('VORN_EXPORT %s emu__getField_%s_%s_%s(uint32_t w) '
            '{ return %s(VORN_FIELD(%s)); }'
            % (ty, form, getter_name, kind, ty, field))


def main():
    text = open(sys.argv[1]).read()
    fields = {name.strip(): (getter_name.strip(), signed.strip() == 'true')
              for name, getter_name, signed
              in re.findall(r'@FIELD~([^~]*)~([^~]*)~([^@]*)@', text)}
    forms = re.findall(r'@FORM~([^~]*)~([^~]*)~([^~]*)~([^@]*)@', text)
    variant_fields = re.findall(r'@VARIANT~([^~]*)~([^~]*)~([^@]*)@', text)

    out = list(HEADER)
    for name, kind, flags, field_set in forms:
        name, kind = name.strip(), kind.strip()
        carried = field_names(field_set)
        for f in carried:
            out.append(getter(fields, name, f))
        # The pc-relative transfers; all but the never-branches and the
        # coprocessor branches may take the on-page handler.
        if 'disp22' in carried or 'disp30' in carried:
            out.append('VORN_EXPORT int32_t branchTargetDecode_%s(uint32_t pc, '
                       'uint32_t w) { return int32_t(VORN_TARGET(%s)); }'
                       % (name, name))
            on_page = kind == 'Call' or (
                kind in ('Branch', 'FpBranch') and 'SPARC_NEVER' not in flags)
            if on_page:
                out.append('VORN_EXPORT bool emu__isVariant_%s_onpage(uint32_t pc, '
                           'uint32_t w, uint32_t) { return '
                           'interp::targetOnPage(pc, VORN_TARGET(%s)); }'
                           % (name, name))
    out.append('}')
    open(sys.argv[2], 'w').write('\n'.join(out) + '\n')

    for arg in sys.argv[3:]:
        variant, path = arg.split('=', 1)
        out = list(HEADER)
        for name, field_set, variants in variant_fields:
            if re.search(r'\b%s\b' % variant, variants):
                for f in field_names(field_set):
                    out.append(getter(fields, name.strip(), f))
        out.append('}')
        open(path, 'w').write('\n'.join(out) + '\n')


main()
