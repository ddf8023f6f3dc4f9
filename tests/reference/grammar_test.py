#!/usr/bin/env python3
"""The editor grammar scopes script lines as the engine reads them: keywords at the start of a
line followed by '>' or the end of the line, comments, labels, references and expressions.
Python's re stands in for the editors' regular-expression engine; the grammar keeps to the
syntax both share."""

import json
import re
import sys


def Scopes(grammar, line):
    """The scopes the grammar gives the parts of one line, found as editors find them: at each
    position the first top-level pattern that matches there wins, and scanning goes on after it."""

    def Resolve(pattern):
        return grammar["repository"][pattern["include"][1:]] if "include" in pattern else pattern

    patterns = [Resolve(p) for p in grammar["patterns"]]
    found, pos = [], 0
    while pos < len(line):
        for pattern in patterns:
            if "match" in pattern:
                m = re.compile(pattern["match"]).match(line, pos)
                if not m or m.end() == pos:
                    continue
                if "name" in pattern:
                    found.append((pattern["name"], m.group(0)))
                for k, cap in pattern.get("captures", {}).items():
                    if m.group(int(k)) is not None:
                        found.append((cap["name"], m.group(int(k))))
                pos = m.end()
                break
            m = re.compile(pattern["begin"]).match(line, pos)
            if m:
                close = re.compile(pattern["end"]).search(line, m.end())
                stop = close.end() if close else len(line)
                found.append((pattern["name"], line[m.start():stop]))
                pos = max(stop, pos + 1)
                break
        else:
            pos += 1
    return found


CASES = [
    # line, (scope, text) that must be found, (scope, text) that must not
    ("Send>Hello", ("support.function.command.tarnwick", "Send"), None),
    ("  sendkeys>Hello", ("support.function.command.tarnwick", "sendkeys"), None),
    ("CapsOn", ("support.function.command.tarnwick", "CapsOn"), None),
    ("WaitWindowOpen>Editor*", ("support.function.command.tarnwick", "WaitWindowOpen"), None),
    # The engine reads this as the plain Wait: no keyword is highlighted.
    ("WaitWindowOpen >Editor*", ("invalid.deprecated.unknown-keyword.tarnwick", "WaitWindowOpen"),
     ("support.function.command.tarnwick", "WaitWindowOpen")),
    ("SOWritLn>typo", ("invalid.deprecated.unknown-keyword.tarnwick", "SOWritLn"),
     ("support.function.command.tarnwick", "SOWritLn")),
    ("Send>x", None, ("invalid.deprecated.unknown-keyword.tarnwick", "Send")),
    ("Let>a=b>c", None, ("invalid.deprecated.unknown-keyword.tarnwick", "Let")),
    ("Let>SendText=1", ("support.function.command.tarnwick", "Let"), ("support.function.command.tarnwick", "SendText")),
    ("If>%x%=1", ("keyword.control.tarnwick", "If"), None),
    ("EndWhile", ("keyword.control.tarnwick", "EndWhile"), None),
    ("Label>start", ("entity.name.label.tarnwick", "start"), None),
    ("GoSub>Report", ("entity.name.label.tarnwick", "Report"), None),
    ("// Send>not a command", ("comment.line.double-slash.tarnwick", "// Send>not a command"), None),
    ("/* start of a block", ("comment.block.tarnwick", "/* start of a block"), None),
    ("Send>%name% and %COMMA%", ("variable.other.tarnwick", "%COMMA%"), None),
    ("Let>x={%a% + 1}", ("meta.expression.tarnwick", "{%a% + 1}"), None),
    ("Let>x=1 // not a comment", None, ("comment.line.double-slash.tarnwick", "// not a comment")),
]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        grammar = json.load(f)
    failures = 0
    for line, want, unwanted in CASES:
        scopes = Scopes(grammar, line)
        if want and not any(s == want[0] and (want[1] is None or t == want[1]) for s, t in scopes):
            print("%r: expected %s on %r, got %s" % (line, want[0], want[1], scopes))
            failures += 1
        if unwanted and unwanted in scopes:
            print("%r: %s must not cover %r" % (line, unwanted[0], unwanted[1]))
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
