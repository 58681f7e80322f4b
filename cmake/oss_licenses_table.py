#!/usr/bin/env python3
"""Writes the licences page's package table from Debian's records.

Usage: oss_licenses_table.py OUTPUT.cpp PACKAGE...

The packages named are the application's direct dependencies; every package
they reach through Depends is in the table too, each with its version,
summary, home page and the text of /usr/share/doc/<package>/copyright.
Packages of the base system (Essential, or priority required or important)
are marked as the platform's own.
"""
import os
import subprocess
import sys

FIELDS = ["Package", "Version", "Description", "Homepage", "Depends", "Pre-Depends", "Essential", "Priority",
          "Maintainer"]


def query(names):
    """The records of the installed packages among names, by name: one dpkg-query for all of them
    (one for each name was most of the script's time, about 140 of them)."""
    fmt = "\x1f".join("${%s}" % f for f in FIELDS) + "\x1e"
    r = subprocess.run(["dpkg-query", "-W", "-f=" + fmt, "--"] + names, capture_output=True, text=True)
    records = {}
    for entry in r.stdout.split("\x1e"):
        record = entry.split("\x1f")
        if len(record) != len(FIELDS) or not record[1]:
            continue  # a virtual or removed package
        records.setdefault(record[0], dict(zip(FIELDS, record)))
    return records


def dependency_names(text):
    names = []
    for part in text.split(","):
        first = part.split("|")[0].strip().split(" ")[0].split(":")[0]
        if first and first not in names:
            names.append(first)
    return names


def copyright_text(name):
    path = "/usr/share/doc/%s/copyright" % name
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except OSError:
        return None


def literal(text):
    out = []
    for ch in text.encode("utf-8"):
        if ch == 0x5C:
            out.append("\\\\")
        elif ch == 0x22:
            out.append('\\"')
        elif ch == 0x0A:
            out.append("\\n\"\n\"")
        elif 0x20 <= ch < 0x7F and ch != 0x3F:  # "?" stays escaped: no trigraphs
            out.append(chr(ch))
        else:
            out.append("\\%03o" % ch)
    return '"' + "".join(out) + '"'


def main():
    output, direct = sys.argv[1], sys.argv[2:]
    packages = []
    seen = set()
    queue = list(direct)
    records = {}
    asked = set()
    while queue:
        name = queue.pop(0)
        if name in seen:
            continue
        seen.add(name)
        if name not in asked:
            # Everything waiting in the queue as well, in one query.
            ask = [n for n in dict.fromkeys([name] + queue) if n == name or (n not in asked and n not in seen)]
            records.update(query(ask))
            asked.update(ask)
        record = records.get(name)
        if record is None:
            continue
        packages.append(record)
        for dep in dependency_names(record["Depends"]) + dependency_names(record["Pre-Depends"]):
            if dep not in seen:
                queue.append(dep)

    texts = []
    text_index = {}
    rows = []
    for p in packages:
        name = p["Package"]
        text = copyright_text(name)
        index = -1
        if text is not None:
            index = text_index.setdefault(text, len(texts))
            if index == len(texts):
                texts.append(text)
        sdk = p["Essential"] == "yes" or p["Priority"] in ("required", "important")
        summary = p["Description"].split("\n")[0].strip()
        deps = dependency_names(p["Depends"]) + dependency_names(p["Pre-Depends"])
        rows.append((name, summary, p["Maintainer"], sdk, deps, p["Homepage"], p["Version"], index))

    with open(output + ".tmp", "w", encoding="utf-8") as f:
        f.write("// Written by cmake/oss_licenses_table.py from the records of the installed\n")
        f.write("// Debian packages; do not edit.\n")
        f.write('#include "ui/oss_licenses_page/oss_licenses.h"\n\n')
        f.write("namespace oss_licenses {\n\nnamespace {\n\n")
        f.write("const char* const kTexts[] = {\n")
        for t in texts:
            f.write(literal(t) + ",\n")
        f.write("nullptr};\n\n")
        f.write("QString text(int index) { return index < 0 ? QString() : QString::fromUtf8(kTexts[index]); }\n\n")
        f.write("}  // namespace\n\n")
        f.write("const QList<Package>& allPackages() {\n    static const QList<Package> packages{\n")
        for name, summary, maintainer, sdk, deps, homepage, version, index in rows:
            dep_list = ", ".join("PackageRef{QStringLiteral(%s)}" % literal(d) for d in deps)
            f.write("        Package{QString::fromUtf8(%s), QString::fromUtf8(%s), {QString::fromUtf8(%s)}, false, %s, {%s}, {}, %s, std::nullopt, QString::fromUtf8(%s), %s},\n" % (
                literal(name), literal(summary), literal(maintainer), "true" if sdk else "false", dep_list,
                ("QString::fromUtf8(%s)" % literal(homepage)) if homepage else "std::nullopt",
                literal(version), ("text(%d)" % index) if index >= 0 else "std::nullopt"))
        f.write("    };\n    return packages;\n}\n\n")
        f.write("const QList<PackageRef>& directDependencies() {\n    static const QList<PackageRef> direct{\n")
        for name in direct:
            f.write("        PackageRef{QString::fromUtf8(%s)},\n" % literal(name))
        f.write("    };\n    return direct;\n}\n\n}  // namespace oss_licenses\n")
    # An unchanged table keeps its time, so the build (restat) compiles and
    # links nothing for a touched package database.
    try:
        with open(output, "rb") as old, open(output + ".tmp", "rb") as new:
            if old.read() == new.read():
                os.remove(output + ".tmp")
                return
    except FileNotFoundError:
        pass
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
