#!/usr/bin/python3
# The engine's Calc helper: drives one private LibreOffice Calc over UNO for the spreadsheet commands.
#
# The engine starts this program on the first spreadsheet command of a run and talks to it over
# its standard input and output: one request per line, one answer per line. Fields are separated
# by tabs; a backslash escapes tab (\t), line feed (\n), carriage return (\r) and itself (\\).
# Answers start with "OK" or "ERR" (followed by the reason). Calc runs with a profile of its own
# in a temporary folder, in a process group of its own, and ends with this program: at the end of
# the input, on SIGTERM, and (through the parent-death signal) when this program is killed.
import ctypes
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException
from com.sun.star.lang import Locale

PROGRAM_DIR = "/usr/lib/libreoffice/program"
START_SECONDS = 90
RESTART_EXIT = 81  # Calc asks to be started again after setting up a fresh profile

# Workbook format numbers scripts give to the save command, and the filters that write them.
FORMAT_FILTERS = {
    51: ("Calc MS Excel 2007 XML", ""),
    52: ("Calc MS Excel 2007 VBA XML", ""),
    56: ("MS Excel 97", ""),
    -4143: ("MS Excel 97", ""),
    60: ("calc8", ""),
    6: ("Text - txt - csv (StarCalc)", "44,34,76,1"),
    23: ("Text - txt - csv (StarCalc)", "44,34,76,1"),
    62: ("Text - txt - csv (StarCalc)", "44,34,76,1"),
}
EXTENSION_FORMATS = {".xlsx": 51, ".xlsm": 52, ".xls": 56, ".ods": 60, ".csv": 6}


def Escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def Unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            i += 1
            out.append({"t": "\t", "n": "\n", "r": "\r"}.get(text[i], text[i]))
        else:
            out.append(c)
        i += 1
    return "".join(out)


def Prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


class Failure(Exception):
    pass


def DieWithParent():
    # Runs in the Calc child before exec: Calc ends when this helper ends, however it ends.
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def ApiFormula(text):
    # Scripts separate function arguments with commas; Calc's formula interface with semicolons.
    # Commas inside quoted texts stay.
    if not text.startswith("="):
        return text
    out, quoted = [], False
    for ch in text:
        if ch == '"':
            quoted = not quoted
        out.append(";" if ch == "," and not quoted else ch)
    return "".join(out)


def WholeNumber(text, what):
    try:
        n = int(text.strip())
    except ValueError:
        raise Failure("%s must be a whole number: '%s'" % (what, text))
    if n < 1:
        raise Failure("%s must be 1 or more: '%s'" % (what, text))
    return n


def ColumnNumber(text):
    # A column is a number from 1 or letters (A, AB, ...).
    t = text.strip()
    if re.fullmatch(r"[A-Za-z]{1,3}", t):
        n = 0
        for ch in t.upper():
            n = n * 26 + ord(ch) - ord("A") + 1
        return n
    return WholeNumber(t, "Column")


class Calc:
    def __init__(self):
        self.proc = None
        self.profile = None
        self.pipeName = None
        self.desktop = None
        self.headless = True
        self.docs = {}
        self.nextId = 1

    # ---- the Calc process ----

    def Start(self, visible):
        if self.desktop is not None:
            return
        self.headless = not (visible and os.environ.get("DISPLAY") and self.HasWindowSystem())
        self.profile = tempfile.mkdtemp(prefix="tarnwick-calc-")
        pipeName = self.pipeName = "tarnwick-calc-%d-%d" % (os.getpid(), int(time.time() * 1000) % 1000000)
        args = [
            os.path.join(PROGRAM_DIR, "soffice.bin"),
            "-env:UserInstallation=" + uno.systemPathToFileUrl(self.profile),
            "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipeName,
            "--norestore", "--nologo", "--nodefault", "--nolockcheck", "--nofirststartwizard",
        ]
        args.append("--headless" if self.headless else "--invisible")
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + START_SECONDS
        restarts = 0
        self.Launch(args)
        while True:
            try:
                ctx = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipeName)
                break
            except NoConnectException:
                pass
            code = self.proc.poll()
            if code is not None:
                if code == RESTART_EXIT and restarts < 2:
                    restarts += 1
                    self.Launch(args)
                    continue
                self.proc = None
                raise Failure("Calc ended while starting (exit status %d)" % code)
            if time.monotonic() > deadline:
                self.Stop()
                raise Failure("Calc did not answer within %d seconds" % START_SECONDS)
            time.sleep(0.1)
        self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)

    def HasWindowSystem(self):
        return any(n.startswith("libvclplug_") and "svp" not in n for n in os.listdir(PROGRAM_DIR))

    def Launch(self, args):
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True,
                                     preexec_fn=DieWithParent)

    def Stop(self):
        # Closing the workbooks first lets Calc remove their lock files; asking it to end lets it
        # remove its pipe. Signals to its process group follow when it does not end by itself.
        for doc in self.docs.values():
            try:
                doc.close(True)
            except Exception:
                pass
        self.docs = {}
        if self.desktop is not None:
            try:
                self.desktop.terminate()
            except Exception:
                pass
            self.desktop = None
        if self.proc is not None:
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
            for sig, wait in ((signal.SIGTERM, 3), (signal.SIGKILL, 5)):
                if self.proc.poll() is not None:
                    break
                try:
                    os.killpg(self.proc.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    self.proc.wait(wait)
                    break
                except subprocess.TimeoutExpired:
                    pass
            self.proc = None
        if self.pipeName:
            for leftover in glob.glob("/tmp/OSL_PIPE_*_" + self.pipeName):
                try:
                    os.unlink(leftover)
                except OSError:
                    pass
            self.pipeName = None
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    # ---- workbooks ----

    def Doc(self, ref):
        doc = self.docs.get(ref)
        if doc is None:
            raise Failure("No such workbook")
        return doc

    def Sheet(self, ref, name):
        sheets = self.Doc(ref).Sheets
        if not sheets.hasByName(name):
            raise Failure("Unknown sheet: '%s'" % name)
        return sheets.getByName(name)

    def Load(self, url, visible):
        props = (Prop("Hidden", not visible or self.headless),
                 Prop("MacroExecutionMode", 4))  # document macros run without asking
        doc = self.desktop.loadComponentFromURL(url, "_blank", 0, props)
        if doc is None or not hasattr(doc, "Sheets"):
            if doc is not None:
                doc.close(True)
            raise Failure("Not a spreadsheet")
        ref = str(self.nextId)
        self.nextId += 1
        self.docs[ref] = doc
        return ref

    def Store(self, doc, path, formatText):
        if formatText.strip():
            try:
                number = int(formatText.strip())
            except ValueError:
                raise Failure("File format must be a number: '%s'" % formatText)
        else:
            number = EXTENSION_FORMATS.get(os.path.splitext(path)[1].lower(), 51)
        if number not in FORMAT_FILTERS:
            raise Failure("Unknown file format number %d" % number)
        filterName, options = FORMAT_FILTERS[number]
        props = [Prop("FilterName", filterName), Prop("Overwrite", True)]
        if options:
            props.append(Prop("FilterOptions", options))
        doc.storeAsURL(uno.systemPathToFileUrl(path), tuple(props))

    def Create(self, path, visible):
        self.Start(visible == "1")
        ref = self.Load("private:factory/scalc", visible == "1")
        if path:
            try:
                self.Store(self.docs[ref], path, "")
            except Exception:
                self.Close(ref)
                raise
        return ref

    def Open(self, path, visible):
        if not os.path.isfile(path):
            raise Failure("File not found: %s" % path)
        self.Start(visible == "1")
        return self.Load(uno.systemPathToFileUrl(path), visible == "1")

    def Close(self, ref):
        doc = self.docs.pop(ref, None)
        if doc is not None:
            doc.close(True)

    # ---- cells, sheets, rows, columns ----

    def GetCell(self, ref, sheet, row, col):
        cell = self.Sheet(ref, sheet).getCellByPosition(ColumnNumber(col) - 1, WholeNumber(row, "Row") - 1)
        # The answer is the kind ("N" number, "S" text) and the value.
        kind = cell.Type.value
        if kind == "EMPTY":
            return ["S", ""]
        if kind == "VALUE":
            return ["N", repr(cell.Value)]
        if kind == "FORMULA" and cell.getError() == 0 and cell.FormulaResultType2 == 1:
            return ["N", repr(cell.Value)]
        return ["S", cell.String]

    def SetCell(self, ref, sheet, row, col, value):
        cell = self.Sheet(ref, sheet).getCellByPosition(ColumnNumber(col) - 1, WholeNumber(row, "Row") - 1)
        # The formula interface reads the text as typed input: numbers become numbers, "=..." a
        # formula with English function names, anything else text.
        cell.setFormula(ApiFormula(value))

    def AddSheet(self, ref, name):
        sheets = self.Doc(ref).Sheets
        if sheets.hasByName(name):
            raise Failure("A sheet named '%s' exists" % name)
        sheets.insertNewByName(name, sheets.Count)

    def DelSheet(self, ref, name):
        self.Sheet(ref, name)
        self.Doc(ref).Sheets.removeByName(name)

    def DelRow(self, ref, sheet, row):
        self.Sheet(ref, sheet).Rows.removeByIndex(WholeNumber(row, "Row") - 1, 1)

    def DelCol(self, ref, sheet, col):
        self.Sheet(ref, sheet).Columns.removeByIndex(ColumnNumber(col) - 1, 1)

    def Dims(self, ref, sheet):
        cursor = self.Sheet(ref, sheet).createCursor()
        cursor.gotoEndOfUsedArea(False)
        address = cursor.RangeAddress
        return [str(address.EndRow + 1), str(address.EndColumn + 1)]

    def Format(self, ref, sheet, rangeText, code):
        target = self.Sheet(ref, sheet)
        try:
            cells = target.getCellRangeByName(rangeText.strip())
        except Exception:
            raise Failure("Unknown range: '%s'" % rangeText)
        formats = self.Doc(ref).NumberFormats
        locale = Locale("en", "US", "")
        key = formats.queryKey(code, locale, False)
        if key == -1:
            try:
                key = formats.addNew(code, locale)
            except Exception:
                raise Failure("Unknown number format: '%s'" % code)
        cells.NumberFormat = key

    def Run(self, ref, name):
        doc = self.Doc(ref)
        provider = doc.getScriptProvider()
        for url in self.MacroUrls(doc, name.strip()):
            try:
                script = provider.getScript(url)
            except Exception:
                continue
            script.invoke((), (), ())
            return
        raise Failure("Unknown macro: '%s'" % name)

    def MacroUrls(self, doc, name):
        # "Macro", "Module.Macro", "Library.Module.Macro" or a full script address. A bare name
        # is looked up in the workbook's Basic modules, then in the application's Standard library.
        if name.startswith("vnd.sun.star.script:"):
            return [name]
        parts = name.split(".")
        urls = []
        if len(parts) == 1:
            pattern = re.compile(r"^\s*(?:public\s+|private\s+)?(?:sub|function)\s+%s\b" % re.escape(name),
                                 re.IGNORECASE | re.MULTILINE)
            libraries = doc.BasicLibraries
            for libName in libraries.ElementNames:
                libraries.loadLibrary(libName)
                library = libraries.getByName(libName)
                for moduleName in library.ElementNames:
                    if pattern.search(library.getByName(moduleName)):
                        urls.append("vnd.sun.star.script:%s.%s.%s?language=Basic&location=document"
                                    % (libName, moduleName, name))
            return urls
        full = name if len(parts) >= 3 else "Standard." + name
        for location in ("document", "application"):
            urls.append("vnd.sun.star.script:%s?language=Basic&location=%s" % (full, location))
        return urls


def Handle(calc, fields):
    op, args = fields[0], fields[1:] + [""] * 6
    if op == "create":
        return calc.Create(args[0], args[1])
    if op == "open":
        return calc.Open(args[0], args[1])
    if op == "get":
        return calc.GetCell(*args[:4])
    if op == "set":
        calc.SetCell(*args[:5])
    elif op == "save":
        calc.Store(calc.Doc(args[0]), args[1], args[2])
    elif op == "close":
        calc.Close(args[0])
    elif op == "addsheet":
        calc.AddSheet(args[0], args[1])
    elif op == "delsheet":
        calc.DelSheet(args[0], args[1])
    elif op == "delrow":
        calc.DelRow(*args[:3])
    elif op == "delcol":
        calc.DelCol(*args[:3])
    elif op == "run":
        calc.Run(args[0], args[1])
    elif op == "dims":
        return calc.Dims(args[0], args[1])
    elif op == "format":
        calc.Format(*args[:4])
    else:
        raise Failure("Unknown request: " + op)
    return ""


def Reason(ex):
    text = getattr(ex, "Message", "") or str(ex) or type(ex).__name__
    # Calc's messages end in the place in its own sources that raised them; scripts need the rest.
    return re.sub(r" at \./\S+:\d+$", "", " ".join(text.split()))


def Main():
    calc = Calc()

    def Ended(signum, frame):
        calc.Stop()
        os._exit(0)

    signal.signal(signal.SIGTERM, Ended)
    signal.signal(signal.SIGHUP, Ended)
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # the engine decides when a run stops
    try:
        for line in sys.stdin:
            fields = [Unescape(f) for f in line.rstrip("\n").split("\t")]
            if fields[0] == "quit":
                break
            try:
                value = Handle(calc, fields)
                values = value if isinstance(value, list) else [value]
                answer = "\t".join(["OK"] + [Escape(v) for v in values])
            except Exception as ex:
                answer = "ERR\t" + Escape(Reason(ex))
            sys.stdout.write(answer + "\n")
            sys.stdout.flush()
    finally:
        calc.Stop()


if __name__ == "__main__":
    Main()
