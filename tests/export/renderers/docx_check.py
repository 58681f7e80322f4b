"""Reads Word files the export wrote with tools of their own and prints what
they found as JSON: the ZIP's entries in order and its checksums (zipfile
and unzip -t),
every XML part parsed (xmllint), and the document as python-docx reads it."""
import json
import subprocess
import sys
import tempfile
import zipfile

import docx
from docx.oxml.ns import qn

HYPERLINK = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink"

def check(path):
    z = zipfile.ZipFile(path)
    bad = z.testzip()
    unzip = subprocess.run(["unzip", "-t", "-q", path], capture_output=True, text=True)
    names = z.namelist()
    lint = {}
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            if not (name.endswith(".xml") or name.endswith(".rels")):
                continue
            out = tmp + "/part.xml"
            with open(out, "wb") as f:
                f.write(z.read(name))
            r = subprocess.run(["xmllint", "--noout", out], capture_output=True, text=True)
            lint[name] = r.returncode == 0 and not r.stderr
            if not lint[name]:
                lint[name + ":error"] = r.stderr
    d = docx.Document(path)
    body = d.element.body
    paragraphs = [p.text for p in d.paragraphs]
    # python-docx's text leaves out runs inside hyperlinks; these count every w:t.
    full_texts = ["".join(t.text or "" for t in p._p.iter(qn("w:t"))) for p in d.paragraphs]
    runs = [{"text": r.text, "bold": bool(r.bold), "italic": bool(r.italic), "strike": bool(r.font.strike),
             "color": str(r.font.color.rgb) if r.font.color.type is not None else None}
            for p in d.paragraphs for r in p.runs]
    tables = [{"rows": len(t.rows), "cols": len(t.columns), "first": [c.text for c in t.rows[0].cells],
               "header": t.rows[0]._tr.trPr is not None and t.rows[0]._tr.trPr.find(qn("w:tblHeader")) is not None}
              for t in d.tables]
    links = [r.target_ref for r in d.part.rels.values() if r.reltype == HYPERLINK and r.is_external]
    link_texts = ["".join(t.text or "" for t in h.iter(qn("w:t"))) for h in body.iter(qn("w:hyperlink"))]
    anchors = [a.find(qn("wp:docPr")).get("name") for a in body.iter(qn("wp:anchor"))]
    styles = sorted(s.name for s in d.styles)
    used_styles = sorted({p.style.name for p in d.paragraphs if p.style is not None})
    return {"names": names, "bad": bad, "unzip": [unzip.returncode, unzip.stdout.strip()], "lint": lint, "paragraphs": paragraphs, "fullTexts": full_texts, "runs": runs, "tables": tables,
            "links": links, "linkTexts": link_texts, "inlineShapes": len(d.inline_shapes), "anchors": anchors,
            "styles": styles, "usedStyles": used_styles, "title": d.core_properties.title,
            "creator": d.core_properties.author, "section": [d.sections[0].page_width, d.sections[0].page_height]}

print(json.dumps({p: check(p) for p in sys.argv[1:]}, ensure_ascii=False))
