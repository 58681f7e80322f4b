#!/usr/bin/python3
"""Reads an HTML page on stdin with html5lib in strict mode (any parse error
fails) and reports, as JSON, what a browser opening it would run or fetch:
script elements, event attributes, and src/href/style values that reach
outside the page (links with href are only counted when their scheme runs
code)."""
import json
import re
import sys

import html5lib

OUTSIDE = re.compile(r"^\s*([a-zA-Z][a-zA-Z0-9+.-]*:|//)")
CODE_SCHEMES = ("javascript:", "vbscript:", "data:")


def scheme(value):
    return re.sub(r"[\x00-\x20]", "", value).lower()


def main():
    text = sys.stdin.buffer.read().decode("utf-8")
    report = {"error": None, "scripts": 0, "events": [], "fetches": [], "codeLinks": [], "elements": 0}
    try:
        parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
        root = parser.parse(text)
    except Exception as e:  # html5lib raises ParseError with the position
        report["error"] = str(e)
        print(json.dumps(report))
        return
    for el in root.iter():
        if not isinstance(el.tag, str):
            continue
        report["elements"] += 1
        tag = el.tag.split("}")[-1].lower()
        if tag == "script":
            report["scripts"] += 1
        if tag == "style" and el.text and re.search(r"url\s*\(\s*['\"]?\s*(?!#|data:)|@import", el.text, re.I):
            report["fetches"].append("style:" + el.text[:60])
        for name, value in el.attrib.items():
            local = name.split("}")[-1].lower() if isinstance(name, str) else str(name)
            if local.startswith("on"):
                report["events"].append(local)
            if local in ("src", "srcset", "poster", "background") or (local == "href" and tag in ("link", "image", "use")):
                if OUTSIDE.match(value) and not scheme(value).startswith("data:"):
                    report["fetches"].append(local + "=" + value[:80])
            if local == "href" and tag == "a" and scheme(value).startswith(CODE_SCHEMES) and "download" not in el.attrib:
                report["codeLinks"].append(value[:80])
            if local == "style" and re.search(r"url\s*\(|expression\s*\(", value, re.I):
                report["fetches"].append("style=" + value[:80])
    print(json.dumps(report))


main()
