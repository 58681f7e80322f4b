#!/usr/bin/python3
"""Reads an exported answer on stdin as a browser would (html5lib, not strict:
Word's markup carries no doctype) and reports, as JSON, the title's text, the
elements that would run, and the texts of headings, table cells and code."""
import json
import sys

import html5lib


def text(el):
    return "".join(el.itertext())


def main():
    root = html5lib.parse(sys.stdin.buffer.read().decode("utf-8"), namespaceHTMLElements=False)
    titles = root.findall(".//title")
    report = {
        "titles": [text(t) for t in titles],
        "scripts": len(root.findall(".//script")),
        "headings": [text(h) for tag in ("h1", "h2", "h3") for h in root.findall(".//" + tag)],
        "cells": [text(c) for tag in ("th", "td") for c in root.findall(".//" + tag)],
        "code": [text(c) for c in root.findall(".//pre/code")],
        "struck": [text(c) for c in root.findall(".//del")],
        "links": [a.get("href") for a in root.findall(".//a")],
        "checkboxes": len(root.findall(".//input[@type='checkbox']")),
    }
    print(json.dumps(report, ensure_ascii=False))


main()
