#!/usr/bin/env python3
"""Where a build's time went, from the build directory's .ninja_log.

    bench/build_profile.py BUILD_DIR [TOP]

Prints the summed compile time, the number of objects, the tests' share of
both, the wall time of the last run, and the TOP (default 10) targets by
summed object time and by link time. Each output is attributed to the
CMake target whose rule built it (read from build.ninja); an output under
tests/ counts as the tests'. Only the newest entry of an output counts,
so a log of several runs profiles the tree as it was last built.
"""
import os
import re
import sys

KIND = re.compile(r'_(COMPILER|PRECOMPILE|[A-Z_]*LINKER)__')


def ninja_rules(build_dir):
    """Maps each output to (kind, target): kind is 'compile' or 'link'."""
    rules = {}
    path = os.path.join(build_dir, 'build.ninja')
    if not os.path.exists(path):
        return rules
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            if not line.startswith('build '):
                continue
            outputs, _, rest = line[len('build '):].partition(': ')
            rule = rest.split(' ')[0]
            kind = KIND.search(rule)
            if not kind:
                continue
            target = rule[kind.end():]
            target = re.sub(r'_(unscanned_)?[A-Za-z]*$', '', target)
            category = 'link' if kind.group(1).endswith('LINKER') else 'compile'
            for output in outputs.split(' '):
                if output and output not in ('$', '|'):
                    rules[output.replace('$:', ':')] = (category, target)
    return rules


def guess(output):
    """The kind and target of an output that build.ninja does not name."""
    m = re.search(r'CMakeFiles/([^/]+)\.dir/', output)
    if m and output.endswith(('.o', '.gch', '.pch')):
        return 'compile', m.group(1)
    return 'other', os.path.basename(output)


def read_log(build_dir):
    """The newest (start, end) in milliseconds of every output."""
    entries = {}
    runs = 0
    last_start = None
    with open(os.path.join(build_dir, '.ninja_log'), encoding='utf-8') as f:
        header = f.readline()
        if not header.startswith('# ninja log'):
            sys.exit('not a ninja log: ' + header.strip())
        for line in f:
            fields = line.rstrip('\n').split('\t')
            if len(fields) < 4:
                continue
            start, end, output = int(fields[0]), int(fields[1]), fields[3]
            # A new run restarts the clock at zero.
            if last_start is not None and start < last_start - 60000:
                runs += 1
            last_start = start
            entries[output] = (start, end, runs, fields[4] if len(fields) > 4 else output)
    # The outputs of one step share its command hash and its times.
    steps = {}
    for output, (start, end, run, command) in entries.items():
        steps.setdefault((start, end, run, command), output)
    entries = {output: (start, end, run)
               for (start, end, run, _), output in steps.items()}
    return entries, runs


def minutes(ms):
    return '%6.1f min' % (ms / 60000.0)


def top(title, table, count, total):
    print('\n%s' % title)
    for target, ms in sorted(table.items(), key=lambda kv: -kv[1])[:count]:
        print('  %-40s %8.1f s %5.1f %%' % (target, ms / 1000.0,
                                             100.0 * ms / total if total else 0))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build_dir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    rules = ninja_rules(build_dir)
    entries, last_run = read_log(build_dir)

    compile_ms = test_compile_ms = link_ms = test_link_ms = other_ms = 0
    objects = test_objects = 0
    per_target_compile, per_target_link = {}, {}
    wall_end = 0
    for output, (start, end, run) in entries.items():
        ms = end - start
        if run == last_run:
            wall_end = max(wall_end, end)
        kind, target = rules.get(output) or guess(output)
        is_test = output.startswith('tests/')
        if kind == 'compile':
            compile_ms += ms
            per_target_compile[target] = per_target_compile.get(target, 0) + ms
            if output.endswith('.o'):
                objects += 1
                test_objects += is_test
            if is_test:
                test_compile_ms += ms
        elif kind == 'link':
            link_ms += ms
            per_target_link[target] = per_target_link.get(target, 0) + ms
            if is_test:
                test_link_ms += ms
        else:
            other_ms += ms

    def share(part, whole):
        return '%5.1f %%' % (100.0 * part / whole if whole else 0)

    print('build directory   %s' % os.path.abspath(build_dir))
    print('objects           %6d      tests %s' % (objects, share(test_objects, objects)))
    print('compile time      %s  tests %s' % (minutes(compile_ms), share(test_compile_ms, compile_ms)))
    print('link time         %s  tests %s' % (minutes(link_ms), share(test_link_ms, link_ms)))
    print('other steps       %s' % minutes(other_ms))
    print('wall, last run    %s' % minutes(wall_end))
    top('Top %d targets by summed object time' % count, per_target_compile,
        count, compile_ms)
    top('Top %d targets by link time' % count, per_target_link, count, link_ms)
    others = {os.path.basename(o): e - s for o, (s, e, _) in entries.items()
              if (rules.get(o) or guess(o))[0] == 'other'}
    top('Top %d other steps' % count, others, count, other_ms)


if __name__ == '__main__':
    main()
