#!/usr/bin/env python3
"""Random well-defined C programs, the signature each prints on the host,
and a soak that runs them on the simulated processors.

    random_c.py write [--float] [--kernels] SEED OUT.c
        writes the program of SEED; with --float it computes in double
        and float as well, with --kernels it runs library kernels' loops
    random_c.py expect [--float] [--kernels] SEED OUT
        compiles the program of SEED for this host, under the sanitizer of
        undefined behaviour, which stops at any, and writes the signature
        it prints (the checksums do not depend on the machine: fixed-width
        types, IEEE arithmetic rounded to nearest without contraction, no
        type punning, no undefined behaviour)
    random_c.py soak TARGET BUILD FIRST COUNT [--levels 0,1,2] [--jobs N]
                     [--float] [--kernels] [--mmu]
        compiles each program at each level for TARGET (sparc, e500,
        ppc750) and runs it there (TARGETS below says how), comparing its
        signature with the host's; --float needs a target with an IEEE
        FPU (sparc, ppc750); --mmu, on sparc, runs each again with the MMU
        on (sparc/random_c/run_signature_mmu.vorn)

A program holds global scalars of the six 8- to 32-bit integer types,
arrays and an array of structs, filled from a volatile seed so that the
compiler cannot work the results out; functions of random statements
(arithmetic wrapped through uint32_t, guarded divisions and shifts,
loops with early exits, switch statements, pointer walks), calls with up
to ten arguments, recursion deep enough to spill and fill register
windows, and calls through a table of function pointers. main calls each
function and prints a checksum of every global after each call, then the
checksum of all of them.

With --float the program has double and float globals, an array of each,
locals and parameters too, assigned from +, -, *, / (guarded), negation,
conversions from and to the integers and between the two widths, and
read by the integer expressions through comparisons, conversions and
their bits. After each operation a value is kept at 0 or between 1e-9
and 1e9 in magnitude (1e-6 and 1e6 for float: dfix, ffix), so that the
product or quotient of two stays normal and finite, no NaN, infinity or
denormal arises and every conversion to an integer is in range.

With --kernels the program has arrays of bytes and halfwords and a CRC
table, and statements that loop over them as a C library's kernels do:
a scan for a byte, a copy up to one, a dot product with strides, CRCs bit
by bit and through the table (Generator.kernel).

Without either option the generator draws the same numbers as before the
options were added: the program of a seed stays the same."""
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GUESTS = os.path.dirname(HERE)
SPARC = os.path.join(GUESTS, "sparc")
POWERPC = os.path.join(GUESTS, "powerpc")

TYPES = ["uint8_t", "int8_t", "uint16_t", "int16_t", "uint32_t", "int32_t"]
ARRAY_LENGTHS = [4, 8, 16, 32]
# The static cost of one program, in statements run, that the generator
# keeps under (a few million instructions interpreted).
COST_LIMIT = 100000
FLOATS = ["double", "float"]
FIX = {"double": "dfix", "float": "ffix"}
DIVIDE = {"double": "ddiv", "float": "fdiv"}
BITS = {"double": "dbits", "float": "fbits"}
# Constants within the bounds, exact or not in binary.
FLOAT_CONSTANTS = ["0.5", "1.0", "2.0", "3.0", "0.1", "0.375", "7.25",
                   "1234.5678", "1e3", "65536.0", "3.14159", "1e-3", "2e5"]


def U(e):
    return "((uint32_t)(%s))" % e


def S(e):
    return "((int32_t)(%s))" % e


class Function:
    def __init__(self, name, params, ret, cost):
        self.name, self.params, self.ret, self.cost = name, params, ret, cost


class Generator:
    def __init__(self, seed, fp=False, kernels=False):
        self.r = random.Random(seed)
        self.seed = seed
        self.fp = fp
        self.kernels = kernels
        self.fglobals = []  # (name, type) of the double and float scalars
        self.farrays = []  # (name, type, length)
        self.fscope = []  # the current function's floating-point variables
        self.fp_depth = 0  # floating-point expressions being written
        self.out = []
        self.globals = []  # (name, type)
        self.arrays = []  # (name, type, length)
        self.functions = []  # callable Functions, in order of definition
        self.table = None  # (name, functions) of the function-pointer table

    # Expressions: every value is computed as uint32_t or int32_t.
    def leaf(self, scope):
        r = self.r
        if self.fp and not self.fp_depth and r.random() < 0.08:
            return self.float_to_int(scope)
        choice = r.random()
        if choice < 0.2:
            c = r.choice([0, 1, 2, 3, 7, 0x7f, 0x80, 0xff, 0x7fff, 0x8000,
                          0xffff, 0x7fffffff, 0x80000000, 0xffffffff,
                          r.getrandbits(32), r.getrandbits(8)])
            return "0x%xu" % c
        if choice < 0.55 and scope:
            return U(r.choice(scope))
        if choice < 0.75:
            name, _, length = r.choice(self.arrays)
            return U("%s[%s & %du]" % (name, self.expr(scope, 0), length - 1))
        if choice < 0.85:
            return U("records[%s & 7u].%s" % (self.expr(scope, 0),
                                               r.choice(RECORD_FIELDS)[0]))
        return U(r.choice(self.globals)[0])

    def expr(self, scope, depth):
        r = self.r
        if depth <= 0 or r.random() < 0.25:
            return self.leaf(scope)
        a = self.expr(scope, depth - 1)
        b = self.expr(scope, depth - 1)
        k = r.randrange(20)
        if k < 6:
            return "(%s %s %s)" % (a, r.choice("+-*&|^"), b)
        if k == 6:
            return "udiv(%s, %s)" % (a, b)
        if k == 7:
            return "umod(%s, %s)" % (a, b)
        if k == 8:
            return U("sdiv(%s, %s)" % (S(a), S(b)))
        if k == 9:
            return U("smod(%s, %s)" % (S(a), S(b)))
        if k == 10:
            return "(%s %s (%s & 31u))" % (a, r.choice(["<<", ">>"]), b)
        if k == 11:
            return U("(%s >> (%s & 31u))" % (S(a), b))  # arithmetic
        if k == 12:
            return U("(%s %s %s)" % (S(a), r.choice(["<", "<=", ">", ">="]),
                                     S(b)))
        if k == 13:
            return U("(%s %s %s)" % (a, r.choice(["<", ">=", "==", "!="]), b))
        if k == 14:
            return U("(%s)(%s)" % (r.choice(TYPES[:4]), a))  # narrow
        if k == 15:
            return "(%s ? %s : %s)" % (a, b, self.expr(scope, depth - 1))
        if k == 16:
            return "(~%s)" % a
        if k == 17:
            return U("(%s && %s)" % (a, b))
        if k == 18:
            return U("sneg(%s)" % S(a))
        return "rotl(%s, %s)" % (a, b)

    # Floating-point expressions: each of type t and fixed (0 or within
    # the bounds of t), written from the integer scope's names.
    def float_leaf(self, t, scope):
        r = self.r
        k = r.random()
        same = [n for n, u in self.fscope + self.fglobals if u == t]
        other = [n for n, u in self.fscope + self.fglobals if u != t]
        if k < 0.15:
            c = r.choice(FLOAT_CONSTANTS)
            c = ("-" if r.random() < 0.3 else "") + c
            return "(%s%s)" % (c, "f" if t == "float" else "")
        if k < 0.5 and same:
            return r.choice(same)
        if k < 0.6 and other:
            # A float widens exactly; a double narrows to a float rounded.
            return ("(double)%s" % r.choice(other) if t == "double" else
                    "ffix((float)%s)" % r.choice(other))
        if k < 0.75:
            name, _, length = r.choice([a for a in self.farrays
                                        if a[1] == t])
            return "%s[%s & %du]" % (name, self.expr(scope, 0), length - 1)
        if k < 0.9:
            return "%s((%s)%s)" % (FIX[t], t, S(self.expr(scope, 1)))
        return "%s((%s)%s)" % (FIX[t], t, U(self.expr(scope, 1)))

    def float_expr(self, t, scope, depth):
        r = self.r
        self.fp_depth += 1
        try:
            if depth <= 0 or r.random() < 0.25:
                return self.float_leaf(t, scope)
            a = self.float_expr(t, scope, depth - 1)
            b = self.float_expr(t, scope, depth - 1)
            k = r.randrange(10)
            if k < 6:
                return "%s(%s %s %s)" % (FIX[t], a, "+-*"[k % 3], b)
            if k < 8:
                return "%s(%s, %s)" % (DIVIDE[t], a, b)
            if k == 8:
                return "(-%s)" % a
            return "(%s ? %s : %s)" % (self.expr(scope, 1), a, b)
        finally:
            self.fp_depth -= 1

    def float_to_int(self, scope):
        """An integer leaf read from floating point."""
        r = self.r
        t = r.choice(FLOATS)
        a = self.float_expr(t, scope, 2)
        self.fp_depth += 1
        try:
            k = r.random()
            if k < 0.3:
                return U("(int32_t)%s" % a)
            if k < 0.4:
                return "(uint32_t)fabsolute(%s)" % (
                    a if t == "double" else "(double)" + a)
            if k < 0.7:
                return U("%s %s %s" % (a, r.choice(
                    ["<", "<=", ">", ">=", "==", "!="]),
                    self.float_expr(t, scope, 1)))
            return "%s(%s)" % (BITS[t], a)
        finally:
            self.fp_depth -= 1

    def float_target(self, scope):
        r = self.r
        k = r.random()
        if k < 0.5 and self.fscope:
            return r.choice(self.fscope)
        if k < 0.75:
            name, t, length = r.choice(self.farrays)
            return "%s[%s & %du]" % (name, self.expr(scope, 1),
                                     length - 1), t
        return r.choice(self.fglobals)

    def float_statement(self, names, pad):
        r = self.r
        target, t = self.float_target(names)
        e = self.float_expr(t, names, 3)
        if r.random() < 0.3:
            e = "%s(%s %s %s)" % (FIX[t], target, r.choice("+-*"), e)
        return [pad + "%s = %s;" % (target, e)], 1

    def cond(self, scope):
        return self.expr(scope, 2)

    # Statements, each with its static cost.
    def target(self, scope_vars):
        r = self.r
        k = r.random()
        # Loop counters and the depth of a recursion are read, never
        # written.
        writable = [v for v in scope_vars
                    if not v[0].startswith("i") and v[0] != "depth"]
        if k < 0.45 and writable:
            return r.choice(writable)
        if k < 0.7:
            name, t, length = r.choice(self.arrays)
            return "%s[%s & %du]" % (name, self.expr([n for n, _ in scope_vars],
                                                     1), length - 1), t
        if k < 0.8:
            field, t = r.choice(RECORD_FIELDS)
            return "records[%s & 7u].%s" % (
                self.expr([n for n, _ in scope_vars], 1), field), t
        return r.choice(self.globals)

    def statements(self, locals_, budget, depth, indent, loop=False,
                   count=None):
        """Lines of a block and their cost."""
        r = self.r
        lines, cost = [], 0
        for _ in range(count if count is not None else r.randint(1, 5)):
            body, c = self.statement(locals_, budget - cost, depth, indent,
                                     loop)
            lines += body
            cost += c
        return lines, cost

    def statement(self, locals_, budget, depth, indent, loop):
        r = self.r
        pad = "  " * indent
        names = [n for n, _ in locals_]
        if self.fp and r.random() < 0.15:
            return self.float_statement(names, pad)
        if self.kernels and r.random() < 0.06 and budget > 400:
            return self.kernel(names, pad)
        k = r.random()
        if depth > 0 and k < 0.12 and budget > 40:
            count = r.randint(1, 12)
            i = "i%d" % indent
            scope = locals_ + [(i, "int32_t")]
            before, cb = self.statements(scope, budget // (2 * count),
                                         depth - 1, indent + 1, True)
            after, ca = self.statements(scope, budget // (2 * count),
                                        depth - 1, indent + 1, True)
            exit_ = []
            if r.random() < 0.5:
                exit_ = [pad + "  if ((%s & 15u) == %du) %s;" % (
                    self.expr(names + [i], 1), r.randrange(16),
                    r.choice(["break", "continue"]))]
            c = cb + ca
            return ([pad + "for (int32_t %s = 0; %s < %d; ++%s) {" %
                     (i, i, count, i)] + before + exit_ + after +
                    [pad + "}"], 1 + count * (c + 1))
        if depth > 0 and k < 0.2 and budget > 40:
            w = "w%d" % indent
            count = r.randint(1, 16)
            inner, c = self.statements(locals_, budget // count, depth - 1,
                                       indent + 1, True)
            return ([pad + "{", pad + "  uint32_t %s = %du;" % (w, count),
                     pad + "  while (%s-- != 0u) {" % w,
                     pad + "    if (%s) break;" % U("(%s & 7u) == 3u" %
                                                    self.expr(names, 1))] +
                    ["  " + line for line in inner] +
                    [pad + "  }", pad + "}"], 2 + count * (c + 2))
        if depth > 0 and k < 0.3:
            a, ca = self.statements(locals_, budget // 2, depth - 1,
                                    indent + 1)
            lines = [pad + "if (%s) {" % self.cond(names)] + a
            cb = 0
            if r.random() < 0.6:
                b, cb = self.statements(locals_, budget // 2, depth - 1,
                                        indent + 1)
                lines += [pad + "} else {"] + b
            return lines + [pad + "}"], 1 + max(ca, cb)
        if depth > 0 and k < 0.38:
            cases = r.randint(2, 9)
            dense = r.random() < 0.7
            labels = (list(range(cases)) if dense else
                      sorted(r.sample(range(64), cases)))
            lines = [pad + "switch (%s %s) {" % (
                self.expr(names, 2), "& 15u" if dense else "& 63u")]
            worst = 0
            for label in labels:
                body, c = self.statements(locals_, budget // cases,
                                          depth - 1, indent + 1,
                                          count=r.randint(1, 2))
                worst = max(worst, c)
                lines += [pad + "case %du:" % label] + body
                if r.random() < 0.75 or (loop and r.random() < 0.5):
                    lines.append(pad + "  break;")
            if r.random() < 0.7:
                body, c = self.statements(locals_, budget // cases,
                                          depth - 1, indent + 1, count=1)
                lines += [pad + "default:"] + body
                worst = max(worst, c)
            return lines + [pad + "}"], 2 + 2 * worst
        if k < 0.45 and budget > 40:
            return self.pointer_walk(locals_, pad)
        if k < 0.6 and self.functions:
            callee = self.affordable(budget)
            if callee:
                t, ct = self.target(locals_)
                call = self.call(callee, names)
                return [pad + "%s = (%s)%s;" % (t, ct, call)], \
                    1 + callee.cost
        t, ct = self.target(locals_)
        if r.random() < 0.3:
            e = "%s %s %s" % (U(t), r.choice("+-^|&*"),
                              self.expr(names, 3))
        else:
            e = self.expr(names, 3)
        return [pad + "%s = (%s)(%s);" % (t, ct, e)], 1

    def kernel(self, names, pad):
        """A loop of a library's kernel over the byte and halfword arrays,
        its result into acc: a scan for a byte, a copy up to one, a dot
        product with strides, CRCs bit by bit and through a table. Each
        stays within its arrays: a scan or copy stops at the byte it
        writes first at the end."""
        r = self.r
        start = self.expr(names, 1)
        kind = r.randrange(6)
        if kind == 0:
            byte = r.randrange(256)
            body = ["bytes[63] = 0x%x;" % byte,
                    "uint8_t *kp = &bytes[%s & 31u];" % start,
                    "while (*++kp != 0x%x)" % byte, "  ;",
                    "acc = acc * 31u + (uint32_t)(kp - bytes);"]
            cost = 64
        elif kind == 1:
            mask = r.choice([0x7f, 0x3f, 0x1f])
            byte = r.randrange(mask + 1)
            body = ["bytes[47] = 0x%x;" % byte,
                    "const uint8_t *kp = &bytes[%s & 15u];" % start,
                    "uint8_t *kq = &bytes2[%s & 15u];" % self.expr(names, 1),
                    "uint8_t kc;", "do {", "  kc = *++kp;", "  *++kq = kc;",
                    "} while ((kc & 0x%x) != 0x%x);" % (mask, byte),
                    "acc = acc * 31u + (uint32_t)(kq - bytes2);"]
            cost = 48 * 2
        elif kind == 2:
            count = r.randint(1, 24)
            stride = r.randint(1, 2)
            body = ["const int16_t *ka = &halves[%s & 7u];" % start,
                    "const int16_t *kb = &halves2[%s & 7u];" %
                    self.expr(names, 1),
                    "uint32_t ks = 0u;",
                    "for (uint32_t kk = 0u; kk < %du; ++kk)" % count,
                    "  ks += (uint32_t)(ka[kk] * kb[kk * %du]);" % stride,
                    "acc ^= ks;"]
            cost = count * 2
        else:
            count = r.randint(1, 32)
            body = ["const uint8_t *kp = &bytes[%s & 31u];" % start,
                    "uint32_t kc = acc;",
                    "for (uint32_t kn = %du; kn != 0u; --kn) {" % count]
            if kind == 3:
                body += ["  kc ^= *kp++;",
                         "  for (int32_t kk = 0; kk < 8; ++kk)",
                         "    kc = (kc >> 1) ^ (0x%xu & -(kc & 1u));" %
                         r.choice([0xEDB88320, 0x82F63B78, 0xEB31D82E,
                                   r.getrandbits(32)])]
            elif kind == 4:
                body += ["  kc ^= (uint32_t)*kp++ << 8;",
                         "  for (int32_t kk = 0; kk < 8; ++kk)",
                         "    kc = kc & 0x8000u ? (kc << 1) ^ 0x%xu : kc << 1;"
                         % r.choice([0x1021, 0x8005, r.getrandbits(16)])]
            else:
                body += ["  kc = crcTable[(kc ^ *kp++) & 0xffu] ^ (kc >> 8);"]
            body += ["}", "acc = kc;"]
            cost = count * 8
        return ([pad + "{"] + [pad + "  " + line for line in body] +
                [pad + "}"]), cost

    def pointer_walk(self, locals_, pad):
        r = self.r
        names = [n for n, _ in locals_]
        if r.random() < 0.3:
            step = r.choice([1, 1, 2, 3])
            count = r.randint(1, 8 // step)
            return [pad + "{",
                    pad + "  struct Record *p = &records[%s & %du];" % (
                        self.expr(names, 1), 8 - count * step),
                    pad + "  for (uint32_t n = %du; n != 0u; --n, p += %d) {"
                    % (count, step),
                    pad + "    p->%s = (%s)(%s + %s);" % (
                        r.choice(RECORD_FIELDS)[0], r.choice(TYPES),
                        U("p->%s" % r.choice(RECORD_FIELDS)[0]),
                        self.expr(names, 1)),
                    pad + "    acc = rotl(acc, 5u) ^ %s;" % U(
                        "p->%s" % r.choice(RECORD_FIELDS)[0]),
                    pad + "  }", pad + "}"], 2 + 3 * count
        name, t, length = r.choice(self.arrays)
        step = r.choice([1, 1, 2, 3])
        count = r.randint(1, max(1, length // step))
        start = "%s & %du" % (self.expr(names, 1),
                              _mask_below(length - (count - 1) * step - 1))
        write = r.random() < 0.5
        body = (pad + "    *p = (%s)(%s ^ %s);" % (t, U("*p"),
                                                   self.expr(names, 1))
                if write else
                pad + "    acc = (acc * 31u) + %s;" % U("*p"))
        # p steps on only while another round follows, so that it never
        # points beyond the array's end.
        return [pad + "{",
                pad + "  %s *p = &%s[%s];" % (t, name, start),
                pad + "  for (uint32_t n = %du;; p += %d) {" % (count, step),
                body,
                pad + "    if (%s || --n == 0u) break;" % U(
                    "(*p & 31u) == %du" % r.randrange(32)),
                pad + "  }", pad + "}"], 2 + 3 * count

    def affordable(self, budget):
        options = [f for f in self.functions if f.cost < budget]
        return self.r.choice(options) if options else None

    def call(self, f, names):
        args = ", ".join(self.float_expr(t, names, 2) if t in FLOATS else
                         "(%s)%s" % (t, self.expr(names, 2))
                         for t in f.params)
        if self.table and f in self.table[1] and self.r.random() < 0.5:
            index = self.table[1].index(f)
            return "%s[(%s & 0u) + %du](%s)" % (
                self.table[0], self.expr(names, 1), index, args)
        return "%s(%s)" % (f.name, args)

    def function(self, index):
        r = self.r
        params = [r.choice(TYPES + FLOATS if self.fp else TYPES)
                  for _ in range(r.choice([0, 1, 2, 3, 4, 6, 7, 8, 10]))]
        ret = r.choice(TYPES)
        # The integer parameters and locals are the integer expressions'
        # scope, the floating-point ones fscope.
        locals_ = [("a%d" % i, t) for i, t in enumerate(params)
                   if t not in FLOATS]
        self.fscope = [("a%d" % i, t) for i, t in enumerate(params)
                       if t in FLOATS]
        int_params = len(locals_)
        for i in range(r.randint(1, 4)):
            locals_.append(("v%d" % i, r.choice(TYPES)))
        float_params = self.fscope
        float_locals = []
        if self.fp:
            float_locals = [("x%d" % i, r.choice(FLOATS))
                            for i in range(r.randint(1, 3))]
        self.fscope = float_params + float_locals
        budget = COST_LIMIT // (4 + 2 * index)
        body, cost = self.statements(locals_, budget, 3, 1,
                                     count=r.randint(2, 7))
        name = "f%d" % index
        decl = ", ".join("%s a%d" % (t, i) for i, t in enumerate(params))
        lines = ["static __attribute__((noinline)) %s %s(%s) {" %
                 (ret, name, decl or "void"),
                 "  uint32_t acc = 0x%xu;" % r.getrandbits(32)]
        # The locals start from the parameters alone.
        self.fscope = float_params
        param_names = [p for p, _ in locals_[:int_params]]
        for n, t in locals_[int_params:]:
            lines.append("  %s %s = (%s)%s;" % (t, n, t,
                                                self.leaf(param_names)))
        for n, t in float_locals:
            lines.append("  %s %s = %s;" % (t, n, self.float_expr(
                t, param_names, 1)))
        lines += body
        mix = " ^ ".join(["acc"] + [U(n) for n, _ in locals_] +
                         ["%s(%s)" % (BITS[t], n)
                          for n, t in float_params + float_locals])
        self.fscope = []
        lines += ["  checksum = rotl(checksum, 7u) ^ (%s);" % mix,
                  "  return (%s)(%s);" % (ret, mix), "}"]
        self.out += lines + [""]
        return Function(name, params, ret, cost + 2)

    def recursion(self, index):
        """A function that recurses to a depth of dozens of calls, directly
        or through a pointer, with arguments beyond the six in registers."""
        r = self.r
        name = "r%d" % index
        n = r.randint(4, 9)
        params = ["uint32_t"] + [r.choice(TYPES) for _ in range(n - 1)]
        depth = r.randint(10, 60)
        locals_ = [("depth" if i == 0 else "a%d" % i, t)
                   for i, t in enumerate(params)]
        names = [p for p, _ in locals_]
        body, cost = self.statements(locals_, 200, 1, 1, count=r.randint(1, 3))
        decl = ", ".join("%s %s" % (t, n) for n, t in locals_)
        rotated = ["depth - 1u"] + ["(%s)%s" % (t, self.expr(names, 2))
                                 for t in params[1:]]
        through = r.random() < 0.5
        self.out += ["static uint32_t %s(%s);" % (name, decl)]
        if through:
            self.out += ["static uint32_t (*volatile %sCall)(%s) = %s;" %
                         (name, ", ".join(params), name)]
        self.out += [
            "static uint32_t %s(%s) {" % (name, decl),
            "  uint32_t acc = depth;",
            "  if (depth == 0u)",
            "    return %s;" % " ^ ".join(U(p) for p in names)] + body + [
            "  acc = acc * 33u + %s%s(%s);" % (name, "Call" if through else "",
                                               ", ".join(rotated)),
            "  checksum ^= acc;",
            "  return acc ^ %s;" % self.expr(names, 2), "}", ""]
        f = Function(name, params, "uint32_t", depth * (cost + 4))
        return f, depth

    def program(self):
        r = self.r
        for i in range(r.randint(4, 10)):
            self.globals.append(("g%d" % i, r.choice(TYPES)))
        for i in range(r.randint(2, 4)):
            self.arrays.append(("arr%d" % i, r.choice(TYPES),
                                r.choice(ARRAY_LENGTHS)))
        if self.fp:
            for i in range(r.randint(2, 6)):
                self.fglobals.append(("d%d" % i, r.choice(FLOATS)))
            for i, t in enumerate(FLOATS):
                self.farrays.append(("farr%d" % i, t,
                                     r.choice(ARRAY_LENGTHS)))
        head = ["/* The random program of seed %d (random_c.py). */" %
                self.seed, "#include <stdint.h>", '#include "sig.h"', "",
                "static volatile uint32_t seedInput = 0x%xu;" %
                r.getrandbits(32), "uint32_t checksum;"]
        head += ["%s %s;" % (t, n) for n, t in self.globals]
        head += ["%s %s[%d];" % (t, n, length) for n, t, length in self.arrays]
        head += ["%s %s;" % (t, n) for n, t in self.fglobals]
        head += ["%s %s[%d];" % (t, n, length)
                 for n, t, length in self.farrays]
        if self.kernels:
            head += ["%s %s[%d];" % (t, n, length)
                     for n, t, length in KERNEL_ARRAYS]
            head.append("uint32_t crcTable[256];")
        head += ["struct Record {"] + ["  %s %s;" % (t, f)
                                       for f, t in RECORD_FIELDS]
        head += ["};", "struct Record records[8];", "", PRELUDE]
        if self.fp:
            head.append(FLOAT_PRELUDE)
        calls = []
        for i in range(r.randint(4, 9)):
            f = self.function(i)
            self.functions.append(f)
            if i == 2:
                self.make_table()
            calls.append(f)
        for i in range(r.randint(1, 2)):
            f, depth = self.recursion(i)
            calls.append((f, depth))
        self.out += ["int main(void) {", "  fill(seedInput);"]
        # Each function runs several times with arguments that change from
        # round to round, so that its hot blocks are translated.
        for i, c in enumerate(calls):
            f, depth = c if isinstance(c, tuple) else (c, None)
            rounds = r.randint(1, 40)
            args = []
            for t in f.params:
                value = "0x%xu ^ k * 0x%xu" % (r.getrandbits(32),
                                               r.getrandbits(32) | 1)
                args.append("%s((%s)(int32_t)(%s))" % (FIX[t], t, value)
                            if t in FLOATS else "(%s)(%s)" % (t, value))
            if depth is not None:
                args[0] = "%du - (k & 7u)" % depth
            self.out += ["  for (uint32_t k = 0; k < %du; ++k)" % rounds,
                         "    checksum ^= (uint32_t)%s(%s);" % (
                             f.name, ", ".join(args))]
            self.out += ['  sigPuts("call %d");' % i,
                         '  sigHex8("globals", globalsChecksum());',
                         "  sigEnd();"]
        self.out += ['  sigPuts("end");',
                     '  sigHex8("checksum", checksum);',
                     '  sigHex8("globals", globalsChecksum());',
                     "  sigEnd();", "  return 0;", "}"]
        fill = ["static void fill(uint32_t x) {"]
        hash_ = ["static uint32_t globalsChecksum(void) {",
                 "  uint32_t h = 2166136261u;"]
        for n, t in self.globals:
            fill.append("  x = next(x); %s = (%s)x;" % (n, t))
            hash_.append("  h = (h ^ %s) * 16777619u;" % U(n))
        for n, t, length in self.arrays:
            fill.append("  for (uint32_t i = 0; i < %du; ++i) {"
                        " x = next(x); %s[i] = (%s)x; }" % (length, n, t))
            hash_.append("  for (uint32_t i = 0; i < %du; ++i)"
                         " h = (h ^ %s) * 16777619u;" % (length,
                                                         U("%s[i]" % n)))
        # The floating-point values start as integers scaled down, their
        # bits checked.
        for n, t in self.fglobals:
            fill.append("  x = next(x); %s = %s((%s)(int32_t)x / (%s)1024);" %
                        (n, FIX[t], t, t))
            hash_.append("  h = (h ^ %s(%s)) * 16777619u;" % (BITS[t], n))
        for n, t, length in self.farrays:
            fill.append("  for (uint32_t i = 0; i < %du; ++i) {"
                        " x = next(x); %s[i] = %s((%s)(int16_t)x / (%s)8); }"
                        % (length, n, FIX[t], t, t))
            hash_.append("  for (uint32_t i = 0; i < %du; ++i)"
                         " h = (h ^ %s(%s[i])) * 16777619u;" % (
                             length, BITS[t], n))
        if self.kernels:
            for n, t, length in KERNEL_ARRAYS:
                fill.append("  for (uint32_t i = 0; i < %du; ++i) {"
                            " x = next(x); %s[i] = (%s)x; }" % (length, n, t))
                hash_.append("  for (uint32_t i = 0; i < %du; ++i)"
                             " h = (h ^ %s) * 16777619u;" % (
                                 length, U("%s[i]" % n)))
            fill += ["  for (uint32_t i = 0; i < 256u; ++i) {",
                     "    uint32_t c = i;",
                     "    for (int32_t k = 0; k < 8; ++k)",
                     "      c = c & 1u ? (c >> 1) ^ 0x%xu : c >> 1;" %
                     (r.getrandbits(32) | 0x80000000),
                     "    crcTable[i] = c;", "  }"]
        fill.append("  for (uint32_t i = 0; i < 8u; ++i) {")
        hash_.append("  for (uint32_t i = 0; i < 8u; ++i) {")
        for f, t in RECORD_FIELDS:
            fill.append("    x = next(x); records[i].%s = (%s)x;" % (f, t))
            hash_.append("    h = (h ^ %s) * 16777619u;" %
                         U("records[i].%s" % f))
        fill += ["  }", "  checksum = x;", "}", ""]
        hash_ += ["  }", "  return h ^ checksum;", "}", ""]
        return "\n".join(head + hash_ + fill + self.out) + "\n"

    def make_table(self):
        same = {}
        for f in self.functions:
            same.setdefault((tuple(f.params), f.ret), []).append(f)
        # The table holds functions of one type: the longest such group,
        # the others through casts would be undefined.
        group = max(same.values(), key=len)
        f = group[0]
        self.table = ("table", group)
        self.out += ["static %s (*const volatile table[])(%s) = {%s};" % (
            f.ret, ", ".join(f.params) or "void",
            ", ".join(g.name for g in group)), ""]


# The arrays of the kernels (Generator.kernel).
KERNEL_ARRAYS = [("bytes", "uint8_t", 64), ("bytes2", "uint8_t", 64),
                 ("halves", "int16_t", 32), ("halves2", "int16_t", 64)]
RECORD_FIELDS = [("x8", "int8_t"), ("u16", "uint16_t"), ("x32", "int32_t"),
                 ("u8", "uint8_t"), ("x16", "int16_t"), ("u32", "uint32_t")]

PRELUDE = r"""static inline uint32_t udiv(uint32_t a, uint32_t b) {
  return b ? a / b : a;
}
static inline uint32_t umod(uint32_t a, uint32_t b) {
  return b ? a % b : a;
}
static inline int32_t sdiv(int32_t a, int32_t b) {
  return b == 0 || (a == INT32_MIN && b == -1) ? a : a / b;
}
static inline int32_t smod(int32_t a, int32_t b) {
  return b == 0 || (a == INT32_MIN && b == -1) ? a : a % b;
}
static inline int32_t sneg(int32_t a) { return a == INT32_MIN ? a : -a; }
static inline uint32_t rotl(uint32_t a, uint32_t b) {
  b &= 31u;
  return b ? (a << b) | (a >> (32u - b)) : a;
}
static uint32_t next(uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  return x ^ (x << 5);
}
"""


FLOAT_PRELUDE = r"""static inline double dfix(double x) {
  if (x > -1e-9 && x < 1e-9)
    return 0.0;
  if (x > -1e9 && x < 1e9)
    return x;
  return x > 0.0 ? 1e9 : -1e9;
}
static inline float ffix(float x) {
  if (x > -1e-6f && x < 1e-6f)
    return 0.0f;
  if (x > -1e6f && x < 1e6f)
    return x;
  return x > 0.0f ? 1e6f : -1e6f;
}
static inline double ddiv(double a, double b) {
  return b != 0.0 ? dfix(a / b) : a;
}
static inline float fdiv(float a, float b) {
  return b != 0.0f ? ffix(a / b) : a;
}
static inline double fabsolute(double x) { return x < 0.0 ? -x : x; }
static inline uint32_t dbits(double x) {
  uint64_t u;
  __builtin_memcpy(&u, &x, sizeof u);
  return (uint32_t)u ^ (uint32_t)(u >> 32);
}
static inline uint32_t fbits(float x) {
  uint32_t u;
  __builtin_memcpy(&u, &x, sizeof u);
  return u;
}
"""


def _mask_below(limit):
    """The largest 2^k - 1 not above limit."""
    m = 0
    while (m << 1 | 1) <= limit:
        m = m << 1 | 1
    return m


def write(seed, path, fp=False, kernels=False):
    with open(path, "w") as out:
        out.write(Generator(seed, fp, kernels).program())


# The signature runtime's output, for the host: the same text on stdout.
HOST_SIG = r"""#include <stdio.h>
void sigPuts(const char *s) { fputs(s, stdout); }
void sigHex8(const char *name, unsigned value) {
  printf(" %s=%08x", name, value);
}
void sigEnd(void) { putchar('\n'); }
"""
# The compiler's flags for every build of a program: floating point as
# written, each operation rounded alone.
COMMON_FLAGS = ["-ffp-contract=off", "-w"]


def host_signature(seed, scratch, fp=False, kernels=False):
    # A directory of its own, whose sig.h no other build meets.
    scratch = os.path.join(scratch, "host")
    os.makedirs(scratch, exist_ok=True)
    source = os.path.join(scratch, "host-%d.c" % seed)
    write(seed, source, fp, kernels)
    with open(os.path.join(scratch, "sig.h"), "w") as h:
        h.write("void sigPuts(const char *);\n"
                "void sigHex8(const char *, unsigned);\n"
                "void sigEnd(void);\n")
    with open(os.path.join(scratch, "host_sig.c"), "w") as h:
        h.write(HOST_SIG)
    exe = os.path.join(scratch, "host-%d" % seed)
    # The sanitizer's undefined behaviour leaves out the floating-point
    # cases, which are asked for by name.
    subprocess.run(["gcc", "-O1"] + COMMON_FLAGS +
                   ["-fsanitize=undefined,float-cast-overflow,"
                    "float-divide-by-zero", "-fno-sanitize-recover=all",
                    "-I", scratch, source,
                    os.path.join(scratch, "host_sig.c"), "-o", exe],
                   check=True)
    return subprocess.run([exe], stdout=subprocess.PIPE, check=True,
                          text=True, timeout=60).stdout


def run_checks(checks, expected, scratch):
    """The failures of the commands of checks, (what, command) each, given
    the host's signature on their standard input."""
    problems = []
    for what, command in checks:
        run = subprocess.run(command, input=expected, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True,
                             env=dict(os.environ, TMPDIR=scratch))
        if run.returncode:
            problems.append("%s:\n%s" % (what, run.stdout[-3000:]))
    return problems


class Sparc:
    """The LEON3 board with the signature runtime, run interpreted and
    translated (harness/run_translated.sh: the same console, final step
    count, pc and simulated time) and against the host's signature; with
    mmu, also with the MMU on."""
    fp = True

    def image(self, seed, level, scratch, source, fp):
        image = os.path.join(scratch, "random-%d-O%s.elf" % (seed, level))
        sig = os.path.join(SPARC, "sig")
        subprocess.run(
            ["sparc64-linux-gnu-gcc", "-m32", "-mcpu=leon3", "-O%s" % level,
             "-ffreestanding", "-fno-pic", "-no-pie", "-nostdlib",
             "-Wl,--build-id=none", "-I" + sig, "-T",
             os.path.join(sig, "sig.ld"), os.path.join(sig, "sig_start.S"),
             os.path.join(sig, "sig.c"),
             os.path.join(SPARC, "compiled", "divdi3.c"), source, "-o",
             image, "-lgcc"] + COMMON_FLAGS, check=True)
        header = subprocess.run(["sparc64-linux-gnu-readelf", "-h", image],
                                stdout=subprocess.PIPE, text=True).stdout
        if "Sparc\n" not in header.replace(" ", ""):
            raise RuntimeError("%s is not a plain V8 image" % image)
        return image

    def checks(self, build, image, mmu):
        vorn = os.path.join(build, "bin", "vorn")
        board = os.path.join(build, "share", "vorn", "sysconfig",
                             "leon3.vorn")
        harness = os.path.join(SPARC, "harness")
        runs = [("", os.path.join(harness, "run_signature.vorn"))]
        if mmu:
            runs.append((" with the MMU", os.path.join(
                SPARC, "random_c", "run_signature_mmu.vorn")))
        for how, script in runs:
            yield ("interpreted and translated runs differ%s" % how,
                   ["bash", os.path.join(harness, "run_translated.sh"), vorn,
                    board, script, image])
            yield ("the signature differs from the host's%s" % how,
                   ["bash", os.path.join(harness, "run_signature.sh"), vorn,
                    board, script, image, "/dev/stdin"])


# The stack the start code gives a program: the recursions' frames, FPRs
# saved, overflow the guests' usual 16 KiB.
POWERPC_STACK = "-DGUEST_STACK_SIZE=65536"


class PowerPC:
    """A PowerPC board with the guests' start code and output buffer (the
    text as sigPuts and sigHex8 write it: powerpc/bench/sig.h), run whole,
    in slices and with the plain handlers (powerpc/random_c/
    run_random_c.py)."""

    def __init__(self, board, plugin, flags, start, link_script, fp):
        self.board, self.plugin, self.flags = board, plugin, flags
        self.start, self.link_script, self.fp = start, link_script, fp

    def image(self, seed, level, scratch, source, fp):
        image = os.path.join(scratch, "random-%d-O%s.elf" % (seed, level))
        out = os.path.join(POWERPC, "e500")
        # The 750's FPU is off until main's wrapper sets MSR[FP].
        float_flags = (["-mhard-float", "-Wl,--wrap=main",
                        os.path.join(POWERPC, "ppc750", "fpu_main.c")]
                       if fp else ["-msoft-float"])
        subprocess.run(
            ["powerpc-linux-gnu-gcc"] + self.flags + float_flags +
            ["-O%s" % level, POWERPC_STACK, "-ffreestanding", "-nostdlib",
             "-static", "-fno-pic", "-no-pie",
             "-fno-asynchronous-unwind-tables",
             "-I" + os.path.join(POWERPC, "bench"), "-I" + out,
             "-Wl,--build-id=none", "-Wl,--no-warn-rwx-segments", "-T",
             os.path.join(POWERPC, self.link_script),
             os.path.join(POWERPC, self.start), os.path.join(out, "out.c"),
             os.path.join(out, "out_format.c"), source, "-o", image,
             "-lgcc"] + COMMON_FLAGS, check=True)
        return image

    def checks(self, build, image, mmu):
        yield ("the runs differ from the host's or from each other",
               [sys.executable, os.path.join(POWERPC, "random_c",
                                             "run_random_c.py"),
                self.plugin, os.path.join(build, "bin", "vorn"),
                os.path.join(build, "share", "vorn", "sysconfig",
                             self.board), image, "-"])


TARGETS = {
    "sparc": Sparc(),
    "e500": PowerPC("e500.vorn", "VORNE500", ["-mcpu=8548"], "e500/start.S",
                    "e500/e500.ld", fp=False),
    "ppc750": PowerPC("ppc750.vorn", "VORNPPC750", ["-mcpu=750"],
                      "ppc750/start.S", "ppc750/ppc750.ld", fp=True),
}


def soak_one(target, build, seed, levels, fp, kernels, mmu, root):
    """The differences of one seed's program, as lines of text."""
    scratch = tempfile.mkdtemp(dir=root)
    problems = []
    try:
        expected = host_signature(seed, scratch, fp, kernels)
        source = os.path.join(scratch, "random-%d.c" % seed)
        write(seed, source, fp, kernels)
        for level in levels:
            image = target.image(seed, level, scratch, source, fp)
            problems += ["seed %d -O%s: %s" % (seed, level, problem)
                         for problem in run_checks(
                             target.checks(build, image, mmu), expected,
                             scratch)]
    except (subprocess.CalledProcessError, RuntimeError,
            subprocess.TimeoutExpired) as e:
        problems.append("seed %d: %s" % (seed, e))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return problems


def soak(args):
    import argparse
    import concurrent.futures
    parser = argparse.ArgumentParser(prog="random_c.py soak")
    parser.add_argument("target", choices=sorted(TARGETS))
    parser.add_argument("build")
    parser.add_argument("first", type=int)
    parser.add_argument("count", type=int)
    parser.add_argument("--levels", default="0,1,2")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--float", action="store_true", dest="fp",
                        help="programs with floating point")
    parser.add_argument("--kernels", action="store_true",
                        help="programs with the kernels' loops")
    parser.add_argument("--mmu", action="store_true",
                        help="each run again with the MMU on (sparc)")
    a = parser.parse_args(args)
    target = TARGETS[a.target]
    if a.fp and not target.fp:
        parser.error("%s has no IEEE floating point" % a.target)
    levels = a.levels.split(",")
    root = tempfile.mkdtemp(prefix="random-c-")
    differed = 0
    try:
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            seeds = range(a.first, a.first + a.count)
            for seed, problems in zip(seeds, pool.map(
                    lambda s: soak_one(target, a.build, s, levels, a.fp,
                                       a.kernels, a.mmu, root), seeds)):
                if problems:
                    differed += 1
                    print("\n".join(problems), flush=True)
                else:
                    print("seed %d: as on the host" % seed, flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("%d programs (seeds %d-%d) on %s at -O%s%s%s: %d differed" % (
        a.count, a.first, a.first + a.count - 1, a.target, ",".join(levels),
        " with floating point" if a.fp else "",
        " with kernels" if a.kernels else "", differed))
    return 1 if differed else 0


def main():
    args = sys.argv[1:]
    mode = args.pop(0) if args else ""
    options = {}
    if mode != "soak":
        for flag, name in (("--float", "fp"), ("--kernels", "kernels")):
            options[name] = flag in args
            if options[name]:
                args.remove(flag)
    if mode == "write" and len(args) == 2:
        write(int(args[0]), args[1], **options)
    elif mode == "expect" and len(args) == 2:
        scratch = tempfile.mkdtemp()
        try:
            text = host_signature(int(args[0]), scratch, **options)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        with open(args[1], "w") as out:
            out.write(text)
    elif mode == "soak":
        return soak(args)
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main())
