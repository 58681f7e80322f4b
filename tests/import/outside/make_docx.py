#!/usr/bin/env python3
"""Writes the import tests' Word file with python-docx: headings, a bold
run switched off again (w:b w:val="0"), breaks and tabs, a numbered and a
bulleted list, a table, a picture, a link and Chinese text.

Usage: make_docx.py OUT.docx PICTURE.png"""
import sys

import docx
from docx.opc.constants import RELATIONSHIP_TYPE as RT
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Inches, Pt

out, picture = sys.argv[1], sys.argv[2]
d = docx.Document()
# Sizes far enough apart from the 11-point body that a PDF of the file shows
# two heading levels.
d.styles["Heading 1"].font.size = Pt(20)
d.styles["Heading 2"].font.size = Pt(14.5)
d.add_heading("Quarterly Report", level=1)
p = d.add_paragraph()
p.add_run("Revenue grew ")
p.add_run("strongly").bold = True
off = p.add_run(" this quarter")
off.bold = False  # written as <w:b w:val="0"/>
p = d.add_paragraph()
r = p.add_run("Name")
r.add_tab()
r.add_text("Value")
r.add_break()
r.add_text("Second line")

d.add_heading("Steps", level=2)


def numbered(text, num_id, level=0):
    para = d.add_paragraph(text)
    ppr = para._p.get_or_add_pPr()
    num_pr = OxmlElement("w:numPr")
    ilvl = OxmlElement("w:ilvl")
    ilvl.set(qn("w:val"), str(level))
    nid = OxmlElement("w:numId")
    nid.set(qn("w:val"), str(num_id))
    num_pr.append(ilvl)
    num_pr.append(nid)
    ppr.append(num_pr)


# A numbering of its own: decimal for the numbered list, bullets for the other.
numbering = d.part.numbering_part.element
for abstract_id, fmt in ((90, "decimal"), (91, "bullet")):
    an = OxmlElement("w:abstractNum")
    an.set(qn("w:abstractNumId"), str(abstract_id))
    lvl = OxmlElement("w:lvl")
    lvl.set(qn("w:ilvl"), "0")
    start = OxmlElement("w:start")
    start.set(qn("w:val"), "1")
    lvl.append(start)
    nf = OxmlElement("w:numFmt")
    nf.set(qn("w:val"), fmt)
    lvl.append(nf)
    text = OxmlElement("w:lvlText")
    text.set(qn("w:val"), "%1." if fmt == "decimal" else "\u2022")
    lvl.append(text)
    an.append(lvl)
    numbering.insert(0, an)
    num = OxmlElement("w:num")
    num.set(qn("w:numId"), str(abstract_id))
    ref = OxmlElement("w:abstractNumId")
    ref.set(qn("w:val"), str(abstract_id))
    num.append(ref)
    numbering.append(num)
numbered("Gather the figures", 90)
numbered("Check the totals", 90)
numbered("Send the report", 90)
numbered("coffee", 91)
numbered("biscuits", 91)

d.add_heading("Figures", level=2)
t = d.add_table(rows=3, cols=3)
for i, row in enumerate((("Region", "Sales", "Growth"), ("North", "120", "5%"), ("South", "95", "3%"))):
    for j, text in enumerate(row):
        t.cell(i, j).text = text
d.add_picture(picture, width=Inches(1))

p = d.add_paragraph("See ")
rid = d.part.relate_to("https://example.org/report", RT.HYPERLINK, is_external=True)
link = OxmlElement("w:hyperlink")
link.set(qn("r:id"), rid)
lr = OxmlElement("w:r")
lt = OxmlElement("w:t")
lt.text = "the full report"
lr.append(lt)
link.append(lr)
p._p.append(link)
p.add_run(" online.")

d.add_heading("中文部分", level=2)
d.add_paragraph("这是一段中文文字，用来检查中文的导入。")
d.save(out)
