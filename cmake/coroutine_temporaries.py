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

C++20 also makes an aggregate from parentheses, `Edit(from, to)`, and g++ 12
destroys that one twice as well. Those are found by name: every `struct`
defined in the scanned folders that declares no constructor counts as an
aggregate, and its name followed by a non-empty argument list is reported.

g++ 12 also resumes a garbage continuation after a co_await in the condition
of an `if`, `while`, `for` or `switch` (any part of it: `a || !co_await f()`,
`g(co_await f())`) when the coroutine declares nothing at all, only
parameters and `this`. Any declaration in its body avoids it; the safe form
binds the value first: `const bool ok = co_await f(); if (!ok) ...`.
Coroutine lambdas are not affected.

Usage: coroutine_temporaries.py FOLDER...  Prints one error per finding and
exits 1 if there is any.
"""
import os
import re
import sys

OPEN = "([{"
CLOSE = ")]}"


# Raw strings, comments, strings and character literals, in the order they
# are tried. A quote after a letter or digit is a digit separator or a prefix
# (`1'000`, `u'x'`), not the start of a literal.
LITERAL = re.compile(r'''(?<=R)"([^(\s]*)\((?s:.*?)\)\1"|//[^\n]*|/\*(?s:.*?)(?:\*/|\Z)|"(?:\\.|[^"\\\n])*"?|(?<![^\W_])'(?:\\.|[^'\\\n])*'?''')


def blank_literals(text):
    """Comments, strings and characters become spaces; offsets and lines stay."""
    return LITERAL.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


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


# A name followed by arguments; not a member (`.x(`, `->x(`) or a destructor.
CALL = re.compile(r"(?<![\w.>~])(\w+)\s*\((?!\s*\))")
STRUCT = re.compile(r"\bstruct\s+(\w+)\s*(?:final\s*)?(?::[^{};]*)?\{")


def aggregate_names(t):
    """Names of the structs defined in `t` that declare no constructor."""
    names = set()
    for m in STRUCT.finditer(t):
        name, body = m.group(1), m.end() - 1
        depth, j = 0, body
        while j < len(t):
            if t[j] == "{":
                depth += 1
            elif t[j] == "}":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        inside = t[body + 1:j]
        if re.search(r"(?<![~\w])" + name + r"\s*\(", inside) or re.search(r"\bvirtual\b", inside):
            continue
        names.add(name)
    return names


def read(path):
    return blank_literals(open(path, encoding="utf-8", errors="replace").read())


def scan(path, aggregates=frozenset(), t=None):
    t = read(path) if t is None else t
    if "co_await" not in t:
        return []
    found = []
    seen = set()
    for m in re.finditer(r"\bco_await\b", t):
        start, end = full_expression(t, m.start())
        if (start, end) in seen:
            continue
        brace = t.find("{", start, end)
        if brace >= 0:
            seen.add((start, end))
            found.append((path, t.count("\n", 0, brace) + 1, "braces"))
            continue
        for call in CALL.finditer(t, start, end):
            if call.group(1) in aggregates:
                seen.add((start, end))
                found.append((path, t.count("\n", 0, call.start()) + 1, call.group(1)))
                break
    return found


CONDITION = re.compile(r"\b(?:if|while|for|switch)\s*\(")
SPECIFIERS = re.compile(r"\)(?:\s*(?:const|override|final|noexcept|mutable)\b|\s*->[^;{}()]*)*\s*$")
# A statement that declares something: a type (with its qualifiers, scope and
# template arguments) and a name, or `auto`, an alias, a local type.
DECLARATION = re.compile(
    r"(?:^|(?<=[;{}()]))\s*(?:(?:static|const|constexpr|volatile|unsigned|signed|long|short)\s+)*"
    r"(?!(?:return|co_return|co_await|co_yield|throw|delete|else|case|goto|new|not|do)\b)"
    r"[A-Za-z_]\w*(?:\s*::\s*\w+)*(?:\s*<(?:[^;{}<>]|<(?:[^;{}<>]|<[^;{}<>]*>)*>)*>)?(?:\s*::\s*\w+)*"
    r"(?:\s*const)?(?:\s*[*&]\s*|\s+)(?!(?:return|co_return|co_await|co_yield|throw|delete|else|case|goto|new|not|do)\b)"
    r"[A-Za-z_]\w*\s*(?:=|;|\{|\[|:(?!:)|\()"
    r"|\bauto\b|\busing\b|\bnamespace\s+\w+\s*=|\b(?:struct|class|enum)\s+\w+\s*[{:]")


def closer_of(t, at):
    """The offset of the bracket that closes the one at `at`, or -1."""
    open_ = t[at]
    close = CLOSE[OPEN.index(open_)]
    depth = 0
    for j in range(at, len(t)):
        if t[j] == open_:
            depth += 1
        elif t[j] == close:
            depth -= 1
            if depth == 0:
                return j
    return -1


def body_kind(t, brace):
    """What the `{` at `brace` opens: "function", "lambda" or None, and where
    its head starts (a lambda's `[`)."""
    base = max(0, brace - 300)
    m = SPECIFIERS.search(t[base:brace])
    head = t[:brace].rstrip()
    if not m:
        if head.endswith("]"):
            return "lambda", opener(t, len(head) - 1)
        return None, brace
    k = opener(t, base + m.start())
    before = t[:k].rstrip()
    if before.endswith("]"):
        return "lambda", opener(t, len(before) - 1)
    word = re.search(r"(\w+)$", before[-20:])
    if k < 0 or (word and word.group(1) in ("if", "for", "while", "switch", "catch")):
        return None, brace
    return "function", k


def bare_condition_awaits(path, t):
    """co_awaits in a condition of a function coroutine that declares nothing."""
    if "co_await" not in t:
        return []
    pairs, stack = [], []
    for j, c in enumerate(t):
        if c == "{":
            stack.append(j)
        elif c == "}" and stack:
            pairs.append((stack.pop(), j))
    found = []
    for m in CONDITION.finditer(t):
        lp = m.end() - 1
        rp = closer_of(t, lp)
        if rp < 0 or not re.search(r"\bco_await\b", t[lp:rp]):
            continue
        # The innermost function or lambda body around the condition.
        kind = None
        for b, e in sorted((x for x in pairs if x[0] < lp < x[1]), reverse=True):
            kind, _ = body_kind(t, b)
            if kind:
                break
        if kind != "function":
            continue
        # What nested lambdas and local functions declare is not the coroutine's.
        inner = list(t[b + 1:e])
        for nb, ne in pairs:
            if b < nb and ne < e:
                nkind, head = body_kind(t, nb)
                if nkind:
                    start = max(head, b + 1)
                    inner[start - b - 1:ne - b] = " " * (ne - start + 1)
        if not DECLARATION.search("".join(inner)):
            found.append((path, t.count("\n", 0, lp) + 1, "condition"))
    return found


def main(folders):
    texts = {}
    for folder in folders:
        for dirpath, _, files in os.walk(folder):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(dirpath, name)
                    raw = open(path, encoding="utf-8", errors="replace").read()
                    if "struct" in raw or "co_await" in raw:
                        texts[path] = blank_literals(raw)
    aggregates = set()
    for t in texts.values():
        aggregates |= aggregate_names(t)
    findings = []
    for path, t in texts.items():
        findings += scan(path, aggregates, t)
        findings += bare_condition_awaits(path, t)
    for path, line, what in findings:
        if what == "condition":
            print(f"{path}:{line}: error: a co_await in a condition of a coroutine that declares nothing;"
                  " bind the awaited value to a local first", file=sys.stderr)
        elif what == "braces":
            print(f"{path}:{line}: error: braces in an expression that holds a co_await;"
                  " name the lambda or the braced value in a local first", file=sys.stderr)
        else:
            print(f"{path}:{line}: error: the aggregate {what} is made from parentheses in an expression"
                  " that holds a co_await; name it in a local first", file=sys.stderr)
    if findings:
        print("note: g++ 12 destroys an aggregate or a lambda made in such an expression"
              " twice, and mis-resumes an await in a condition of a coroutine without locals"
              " (docs/engineering.md, \"Async code\")", file=sys.stderr)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
