#!/usr/bin/env python3
"""Names that two sources of one library would share in a unity batch.

A unity batch compiles several sources as one translation unit, so a
source's file-local names (anonymous-namespace and static functions, types,
variables and constants, unscoped enumerators, macros left defined) become
visible to the sources after it. Two helpers of one name then clash: with the
same signature the batch fails to compile, with different ones the later
source may silently call the earlier one's. This lists, for the sources given
(or every .cpp under the folders given):

  twice  a file-local name defined in two or more sources;
  seen   a file-local name of one source that another source spells as an
         identifier (not as a member after '.' or '->'), so that the first
         could hide or outbid the name the second means.

Exit status 1 when anything is listed. The scan is lexical: it follows
braces and namespaces, not the full grammar, and errs towards listing.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

IDENT = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
TOKEN = re.compile(
    r"[A-Za-z_][A-Za-z_0-9]*|\d[\w.']*|::|->|\.\.\.|[{}()\[\];,<>=.:*&~!+\-/%^|?#]")
KEYWORDS = {
    "alignas", "alignof", "asm", "auto", "bool", "break", "case", "catch",
    "char", "char16_t", "char32_t", "class", "const", "consteval",
    "constexpr", "constinit", "const_cast", "continue", "decltype", "default",
    "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit",
    "export", "extern", "false", "final", "float", "for", "friend", "goto",
    "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept",
    "nullptr", "operator", "override", "private", "protected", "public",
    "register", "reinterpret_cast", "return", "short", "signed", "sizeof",
    "static", "static_assert", "static_cast", "struct", "switch", "template",
    "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
    "wchar_t", "while"}


def strip(text):
    """The text without comments, literals' contents and continued lines;
    preprocessor lines are returned apart."""
    out, directives = [], []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = i
            while j < n and text[j] != "\n":
                if text[j] == "\\" and j + 1 < n and text[j + 1] == "\n":
                    j += 2
                    continue
                if text.startswith("/*", j):
                    k = text.find("*/", j + 2)
                    j = n if k < 0 else k + 2
                    continue
                if text.startswith("//", j):
                    while j < n and text[j] != "\n":
                        j += 1
                    break
                j += 1
            directives.append(text[i:j].replace("\\\n", " "))
            out.append("\n")
            i = j
            continue
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
            continue
        if c in " \t\r":
            out.append(c)
            i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            k = text.find("*/", i + 2)
            out.append(" " + "\n" * text.count("\n", i, k))
            i = n if k < 0 else k + 2
            continue
        m = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if m:
            end = text.find(")" + m.group(1) + '"', i + m.end())
            out.append('""')
            i = n if end < 0 else end + len(m.group(1)) + 2
            continue
        if c in "\"'":
            if c == "'" and i > 0 and (text[i - 1].isalnum()):
                out.append(c)  # digit separator
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out), directives


class Scan:
    """File-local names, identifiers spelt outside member access, macros."""

    def __init__(self, path):
        with open(path, encoding="utf-8", errors="replace") as f:
            code, directives = strip(f.read())
        self.path = path
        self.local = set()
        self.spelt = set()
        self.macros = set()
        self.aliases = {}
        undefined = set()
        for d in directives:
            m = re.match(r"#\s*define\s+(\w+)", d)
            if m:
                self.macros.add(m.group(1))
            m = re.match(r"#\s*undef\s+(\w+)", d)
            if m:
                undefined.add(m.group(1))
            for ident in IDENT.findall(d):
                self.spelt.add(ident)
        self.macros -= undefined
        self.tokens = TOKEN.findall(code)
        prev = ""
        for t in self.tokens:
            if IDENT.fullmatch(t) and t not in KEYWORDS and prev not in (".", "->"):
                self.spelt.add(t)
            prev = t
        self.walk()

    def walk(self):
        toks = self.tokens
        # Each scope: ("ns", anonymous?) for namespaces and linkage blocks,
        # ("block",) for anything else.
        scopes = []
        statement = []
        i = 0

        def at_namespace_scope():
            return all(s[0] == "ns" for s in scopes)

        def in_anonymous():
            return any(s[0] == "ns" and s[1] for s in scopes)

        while i < len(toks):
            t = toks[i]
            if not at_namespace_scope():
                if t == "{":
                    scopes.append(("block",))
                elif t == "}":
                    scopes.pop()
                    if at_namespace_scope() and self.pending_end:
                        statement = []
                i += 1
                continue
            if t == "namespace" and not statement[-1:] == ["using"]:
                j = i + 1
                name = []
                while j < len(toks) and toks[j] not in ("{", ";", "="):
                    name.append(toks[j])
                    j += 1
                if j < len(toks) and toks[j] == "{":
                    scopes.append(("ns", not name))
                    statement = []
                    i = j + 1
                    continue
            if t == "extern" and i + 2 < len(toks) and toks[i + 1] == '""' \
                    and toks[i + 2] == "{":
                scopes.append(("ns", False))
                statement = []
                i += 3
                continue
            if t == "}":
                scopes.pop()
                statement = []
                i += 1
                continue
            if t == ";":
                self.declare(statement, in_anonymous(), ended_by=";")
                statement = []
                i += 1
                continue
            if t == "{":
                kind = self.declare(statement, in_anonymous(), ended_by="{")
                # A function body ends the statement at its brace; a class,
                # an enumeration or an initialiser goes on to its ';'.
                self.pending_end = kind == "function"
                if kind == "enum":
                    self.enumerators(i, in_anonymous() or self.static(statement))
                if kind != "function":
                    statement.append("{...}")
                scopes.append(("block",))
                if kind == "function":
                    statement = []
                i += 1
                continue
            statement.append(t)
            i += 1

    pending_end = False

    @staticmethod
    def static(statement):
        return "static" in statement[:statement.index("(")] \
            if "(" in statement else "static" in statement

    def enumerators(self, brace, local):
        if not local:
            return
        toks = self.tokens
        depth = 0
        expect = True
        for t in toks[brace + 1:]:
            if t in "([{":
                depth += 1
            elif t in ")]}":
                if depth == 0:
                    return
                depth -= 1
            elif depth == 0 and t == ",":
                expect = True
                continue
            if expect and depth == 0 and IDENT.fullmatch(t):
                self.local.add(t)
            expect = False

    def declare(self, statement, anonymous, ended_by):
        """Records the name a namespace-scope statement declares when it is
        file-local; says what the statement is."""
        s = self.without_attributes(statement)
        if "{...}" in s:
            return "initialiser"
        # Drop leading template heads and attributes.
        while s and s[0] == "template":
            depth, j = 0, 1
            while j < len(s):
                if s[j] == "<":
                    depth += 1
                elif s[j] == ">":
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            s = s[j + 1:]
        if not s:
            return "other"
        if s[0] in ("using",):
            # A using-declaration names an entity declared elsewhere; an
            # alias is kept with what it stands for, so that the same alias
            # in two sources (which may meet) is told from a clash.
            if anonymous and len(s) > 2 and s[2] == "=":
                self.local.add(s[1])
                self.aliases[s[1]] = " ".join(s[3:])
            return "using"
        if s[0] in ("static_assert", "friend"):
            return "other"
        if s[0] == "typedef":
            names = [t for t in s if IDENT.fullmatch(t) and t not in KEYWORDS]
            if anonymous and names:
                self.local.add(names[-1])
            return "typedef"
        local = anonymous or "static" in s[:self.first(s, "(")]
        head = [t for t in s if t not in ("static", "inline", "constexpr",
                                          "const", "extern", "thread_local",
                                          "volatile", "mutable")]
        if head and head[0] in ("struct", "class", "union", "enum"):
            j = 1
            if head[0] == "enum" and len(head) > 1 and head[1] in ("class", "struct"):
                j = 2
            rest = head[j:]
            is_type = ended_by == "{" or len(rest) == 1 or \
                (len(rest) > 1 and rest[1] in (":", "final"))
            if is_type:
                if rest and IDENT.fullmatch(rest[0]) and anonymous:
                    self.local.add(rest[0])
                return "enum" if head[0] == "enum" and j == 1 else "type"
        # Functions and variables: the name stands before the first '(' or
        # before '=' / '[' / the end.
        cut = self.first(s, "=")
        pre = s[:cut]
        paren = self.first(pre, "(")
        is_function = paren < len(pre)
        if "operator" in pre[:paren + 1]:
            k = pre.index("operator")
            if local and (k == 0 or pre[k - 1] != "::"):
                self.local.add("operator" + "".join(pre[k + 1:paren]))
            return "function" if ended_by == "{" else "declaration"
        if is_function:
            # `T (*name)(...)`: a pointer to function.
            if paren + 2 < len(pre) and pre[paren + 1] == "*":
                name_at = paren + 2
                is_function = False
            else:
                name_at = paren - 1
        else:
            name_at = self.first(pre, "[") - 1
        if 0 <= name_at < len(pre):
            name = pre[name_at]
            qualified = name_at > 0 and pre[name_at - 1] == "::"
            if local and not qualified and IDENT.fullmatch(name) \
                    and name not in KEYWORDS:
                self.local.add(name)
        if ended_by == "{":
            return "function" if is_function and cut == len(s) else "initialiser"
        return "declaration"

    @staticmethod
    def without_attributes(tokens):
        """The tokens without __attribute__((...)) and [[...]]."""
        out, j = [], 0
        while j < len(tokens):
            if tokens[j] == "__attribute__" or \
                    (tokens[j] == "[" and tokens[j + 1:j + 2] == ["["]):
                close = "]" if tokens[j] == "[" else ")"
                opening = "[" if close == "]" else "("
                j += 1
                depth = 0
                while j < len(tokens):
                    if tokens[j] == opening:
                        depth += 1
                    elif tokens[j] == close:
                        depth -= 1
                        if depth == 0:
                            break
                    j += 1
                j += 1
                continue
            out.append(tokens[j])
            j += 1
        return out

    @staticmethod
    def first(tokens, wanted):
        """Index of the first `wanted` outside (), [] and <> (else len)."""
        depth = 0
        for j, t in enumerate(tokens):
            if depth == 0 and t == wanted:
                return j
            if t in "([<":
                depth += 1
            elif t in ")]>" and depth > 0:
                depth -= 1
        return len(tokens)


def sources(paths):
    for p in paths:
        if os.path.isdir(p):
            for root, _, files in os.walk(p):
                for f in sorted(files):
                    if f.endswith(".cpp"):
                        yield os.path.join(root, f)
        else:
            yield p


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("paths", nargs="+",
                        help="sources, or folders whose .cpp files are read")
    parser.add_argument("--names", action="store_true",
                        help="print each source's file-local names")
    args = parser.parse_args()
    scans = [Scan(p) for p in sorted(set(sources(args.paths)))]
    if args.names:
        for s in scans:
            print(s.path + ": " + " ".join(sorted(s.local | s.macros)))
        return 0
    owners = defaultdict(list)
    for s in scans:
        for name in s.local | s.macros:
            owners[name].append(s)
    found = 0
    for name in sorted(owners):
        if len(owners[name]) > 1:
            meanings = {o.aliases.get(name) for o in owners[name]}
            if len(meanings) == 1 and None not in meanings:
                continue  # one alias, redeclared alike
            found += 1
            print("twice %s: %s" % (name, " ".join(o.path for o in owners[name])))
    for name in sorted(owners):
        if len(owners[name]) > 1:
            continue
        owner = owners[name][0]
        readers = [s.path for s in scans if s is not owner and name in s.spelt]
        if readers:
            found += 1
            print("seen  %s (%s): %s" % (name, owner.path, " ".join(readers)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
