#!/usr/bin/env python3
"""Prints the folder-level include graph of lib/ and include/ and fails
on a loop between folders.

A folder includes another when one of its files names, in a quoted
#include, a file of the other (looked up beside the file, then under lib/
and include/). Each folder is printed with the folders it includes; then
every loop, as the folders that reach each other. Loops already known are
listed, one a line, in the file given with --known; the check fails on a
loop not listed there, and on a listed loop that no longer exists, so the
list only shrinks.

usage: include_graph.py [--known FILE] [--quiet] ROOT
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c', '.def', '.inc')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
TREES = ('lib', 'include')


def source_files(root):
    for tree in TREES:
        for folder, subfolders, files in os.walk(os.path.join(root, tree)):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(folder, name)


def included_folder(root, path, target):
    """The folder, relative to root, of the file that path includes as
    target; None when the file lies outside the trees."""
    bases = [os.path.dirname(path)] + [os.path.join(root, t) for t in TREES]
    for base in bases:
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(candidate):
            return os.path.relpath(os.path.dirname(candidate), root)
    return None


def include_graph(root):
    graph = {}
    for path in source_files(root):
        folder = os.path.relpath(os.path.dirname(path), root)
        edges = graph.setdefault(folder, set())
        with open(path, encoding='utf-8', errors='replace') as text:
            for line in text:
                match = INCLUDE.match(line)
                if not match:
                    continue
                other = included_folder(root, path, match.group(1))
                if other is not None and other != folder:
                    edges.add(other)
                    graph.setdefault(other, set())
    return graph


def loops(graph):
    """The strongly connected components of more than one folder, each
    sorted, found without recursion (Tarjan's algorithm)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter
                    counter += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(sorted(graph[succ]))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(tuple(sorted(component)))
    return sorted(found)


def known_loops(path):
    known = set()
    if not path:
        return known
    with open(path, encoding='utf-8') as text:
        for line in text:
            line = line.split('#', 1)[0].strip()
            if line:
                known.add(tuple(sorted(line.split())))
    return known


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('root')
    parser.add_argument('--known', help='file of the loops already known')
    parser.add_argument('--quiet', action='store_true',
                        help='print the loops only, not the graph')
    args = parser.parse_args()

    graph = include_graph(args.root)
    if not args.quiet:
        for folder in sorted(graph):
            print(folder + ':')
            for other in sorted(graph[folder]):
                print('    ' + other)
    found = loops(graph)
    known = known_loops(args.known)
    failed = False
    for loop in found:
        if loop in known:
            print('known loop: ' + ' '.join(loop))
        else:
            print('loop: ' + ' '.join(loop))
            failed = True
    for loop in sorted(known - set(found)):
        print('known loop no longer there (remove it from the list): ' +
              ' '.join(loop))
        failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
