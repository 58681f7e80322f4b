#!/usr/bin/env python3
"""Finds braces in a full-expression that holds a co_await.

g++ 12 destroys the members of an aggregate temporary made in such an
expression twice: a lambda's by-copy captures, `PendingTagEdit{from, to}`,
a `{...}` argument given to an aggregate parameter. A QString or a weak_ptr
copied into one loses a reference it never had, and what it shares is freed
while still in use. The safe form names the value first:
`auto stillHere = [alive] {...}; co_await f(stillHere);`. A class with a
constructor (`QString()`, `QStringList()`) is not affected, but braces are the
only thing a scan of the text can see, so the rule is: no braces at all.

Usage: coroutine_temporaries.py FOLDER...  Prints one error per finding and
exits 1 if there is any.
"""
import os
import re
import sys

OPEN = "([{"
CLOSE = ")]}"


def blank_literals(text):
    """Comments, strings and characters become spaces; offsets and lines stay."""
    out = list(text)
    i, n = 0, len(text)

    def blank(a, b):
        for k in range(a, min(b, n)):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
            continue
        c = text[i]
        if c == '"' and i > 0 and text[i - 1] == "R":
            m = re.match(r'R"([^(\s]*)\(', text[i - 1:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                end = n if end < 0 else end + len(m.group(1)) + 2
                blank(i, end)
                i = end
                continue
        if c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i, j + 1)
            i = j + 1
            continue
        i += 1
    return "".join(out)


def opener(t, closer):
    """The offset of the bracket that the one at `closer` closes, or -1."""
    close = t[closer]
    open_ = OPEN[CLOSE.index(close)]
    depth, j = 0, closer
    while j >= 0:
        if t[j] == close:
            depth += 1
        elif t[j] == open_:
            depth -= 1
            if depth == 0:
                return j
        j -= 1
    return -1


def block_before(t, brace):
    """True when the `{` at `brace` opens a statement block, not a braced
    initialiser or a lambda's body."""
    j = brace - 1
    while j >= 0 and t[j].isspace():
        j -= 1
    if j < 0 or t[j] in ";{}:":
        return True
    if t[j] == ")":
        # `if (...) {` and the like, but not a lambda's `](...) {`.
        k = opener(t, j) - 1
        while k >= 0 and t[k].isspace():
            k -= 1
        m = re.search(r"(\w+)$", t[: k + 1])
        return bool(m and m.group(1) in ("if", "for", "while", "switch", "catch"))
    m = re.search(r"(\w+)$", t[: j + 1])
    return bool(m and m.group(1) in ("else", "do", "try"))


def full_expression(t, at):
    """The span of the full-expression around offset `at`."""
    # Forward: to `;` at depth 0 or a closer of an enclosing bracket.
    depth, end = 0, at
    while end < len(t):
        c = t[end]
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
            if depth < 0:
                break
        elif c == ";" and depth == 0:
            break
        end += 1
    # Backward: to `;` at depth 0, an unmatched `{`, or a block's end.
    depth, start = 0, at
    while start > 0:
        c = t[start - 1]
        if c in CLOSE:
            if c == "}" and depth == 0:
                # Its `{`: a block ends the expression, an initialiser does not.
                k = opener(t, start - 1)
                if k < 0 or block_before(t, k):
                    break
            depth += 1
        elif c in OPEN:
            if depth == 0 and c == "{":
                break
            depth = max(depth - 1, 0) if c == "(" and depth == 0 else depth - 1
        elif c == ";" and depth == 0:
            break
        start -= 1
    return start, end


def scan(path):
    raw = open(path, encoding="utf-8", errors="replace").read()
    if "co_await" not in raw:
        return []
    t = blank_literals(raw)
    found = []
    seen = set()
    for m in re.finditer(r"\bco_await\b", t):
        start, end = full_expression(t, m.start())
        brace = t.find("{", start, end)
        if brace < 0 or (start, end) in seen:
            continue
        seen.add((start, end))
        line = t.count("\n", 0, brace) + 1
        found.append((path, line))
    return found


def main(folders):
    findings = []
    for folder in folders:
        for dirpath, _, files in os.walk(folder):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    findings += scan(os.path.join(dirpath, name))
    for path, line in findings:
        print(f"{path}:{line}: error: braces in an expression that holds a co_await;"
              " name the lambda or the braced value in a local first", file=sys.stderr)
    if findings:
        print("note: g++ 12 destroys an aggregate or a lambda made in such an expression"
              " twice (docs/engineering.md, \"Async code\")", file=sys.stderr)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
