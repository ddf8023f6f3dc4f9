#!/usr/bin/python3
# Writes the workbook files the sheet-to-array tests and the bench read:
#   make_workbooks.py FOLDER
# kinds.xlsx and big.xlsx are written part by part, the way spreadsheet programs write them
# (shared strings, relative part names); openpyxl.xlsx is written by openpyxl, which names its
# parts by absolute names and keeps texts inline.
import datetime
import sys
import zipfile
from xml.sax.saxutils import escape

import openpyxl

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def ColumnName(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def WriteWorkbook(path, sheets):
    """sheets: [(name, {(row, col): value})], rows and columns from 0. A value is a str, a
    bool, a number, or ("=formula", cached number)."""
    strings, index = [], {}

    def StringIndex(text):
        if text not in index:
            index[text] = len(strings)
            strings.append(text)
        return index[text]

    parts = {}
    for n, (name, cells) in enumerate(sheets, 1):
        rows = {}
        for (r, c), v in sorted(cells.items()):
            rows.setdefault(r, []).append((c, v))
        xml = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="%s"><sheetData>' % MAIN]
        for r in sorted(rows):
            xml.append('<row r="%d">' % (r + 1))
            for c, v in rows[r]:
                ref = "%s%d" % (ColumnName(c), r + 1)
                if isinstance(v, bool):
                    xml.append('<c r="%s" t="b"><v>%d</v></c>' % (ref, v))
                elif isinstance(v, (int, float)):
                    xml.append('<c r="%s"><v>%r</v></c>' % (ref, v))
                elif isinstance(v, tuple):
                    xml.append('<c r="%s"><f>%s</f><v>%r</v></c>' % (ref, escape(v[0][1:]), v[1]))
                else:
                    xml.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, StringIndex(v)))
            xml.append("</row>")
        xml.append("</sheetData></worksheet>")
        parts["xl/worksheets/sheet%d.xml" % n] = "".join(xml)
    sst = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="%s" count="%d" uniqueCount="%d">'
           % (MAIN, len(strings), len(strings))]
    sst += ['<si><t xml:space="preserve">%s</t></si>' % escape(s) for s in strings]
    sst.append("</sst>")
    parts["xl/sharedStrings.xml"] = "".join(sst)
    parts["xl/workbook.xml"] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="%s" xmlns:r="%s"><sheets>%s</sheets></workbook>'
        % (MAIN, REL, "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (escape(name), n, n)
                              for n, (name, _) in enumerate(sheets, 1))))
    rels = ['<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet%d.xml"/>' % (n, REL, n)
            for n in range(1, len(sheets) + 1)]
    rels.append('<Relationship Id="rId%d" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
                % (len(sheets) + 1, REL))
    parts["xl/_rels/workbook.xml.rels"] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>'
        % "".join(rels))
    parts["_rels/.rels"] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % REL)
    ct = "application/vnd.openxmlformats-officedocument.spreadsheetml."
    overrides = ['<Override PartName="/xl/workbook.xml" ContentType="%ssheet.main+xml"/>' % ct,
                 '<Override PartName="/xl/sharedStrings.xml" ContentType="%ssharedStrings+xml"/>' % ct]
    overrides += ['<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="%sworksheet+xml"/>' % (n, ct)
                  for n in range(1, len(sheets) + 1)]
    parts["[Content_Types].xml"] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>%s</Types>' % "".join(overrides))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name in ["[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                     "xl/sharedStrings.xml"] + sorted(p for p in parts if p.startswith("xl/worksheets/")):
            z.writestr(name, parts[name])


folder = sys.argv[1]

# Two used rows and three used columns, with every kind of value the reader must tell apart.
WriteWorkbook(folder + "/kinds.xlsx", [
    ("Kinds", {(0, 0): "name", (0, 1): 2.5, (0, 2): True,
               (1, 0): 'Grüße, "quoted"', (1, 1): ("=B1*4+32", 42), (1, 2): False}),
    ("Second", {(1, 1): "only"}),
])

# 50,000 cells: 5,000 rows of 10 columns, numbers and texts mixed.
WriteWorkbook(folder + "/big.xlsx", [
    ("Data", {(r, c): (r * 10 + c if c % 2 == 0 else "text %d-%d" % (r, c))
              for r in range(5000) for c in range(10)}),
])

book = openpyxl.Workbook()
book.active.title = "Kinds"
book.active.append(["name", 2.5])
book.active.append(["Ärger €", 7, "=B2*2"])  # openpyxl stores no result for the formula
book.active.append([])
book.active.append(["after an empty row"])
book.create_sheet("Übersicht")["B2"] = "zweite Seite"
book.active.append([datetime.date(2026, 12, 18), datetime.datetime(2027, 1, 2, 8, 30), 44927.5])
book.save(folder + "/openpyxl.xlsx")

# The same cells as xlsxwriter writes them (shared strings, the formula with a stored result),
# and a merged range.
import xlsxwriter  # noqa: E402  (only this workbook needs it)

xbook = xlsxwriter.Workbook(folder + "/xlsxwriter.xlsx")
kinds = xbook.add_worksheet("Kinds")
date = xbook.add_format({"num_format": "yyyy-mm-dd"})
stamp = xbook.add_format({"num_format": "yyyy-mm-dd hh:mm"})
kinds.write_row(0, 0, ["name", 2.5])
kinds.write_row(1, 0, ["Ärger €", 7])
kinds.write_formula(1, 2, "=B2*2", None, 14)
kinds.write(3, 0, "after an empty row")
kinds.write_datetime(4, 0, datetime.datetime(2026, 12, 18), date)
kinds.write_datetime(4, 1, datetime.datetime(2027, 1, 2, 8, 30), stamp)
kinds.write_number(4, 2, 44927.5)
kinds.merge_range(6, 0, 6, 1, "merged", xbook.add_format({"bold": True}))
xbook.add_worksheet("Übersicht").write(1, 1, "zweite Seite")
xbook.close()
