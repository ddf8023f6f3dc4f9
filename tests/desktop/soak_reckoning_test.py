#!/usr/bin/python3
"""The reckoning of bench/input_soak.sh: what a logger's record says about the clicks and text a
tool was asked for. Each case is a plan, a record as tests/desktop/clients/tk_logger.py writes
it, and the figures that must come out (the others must be 0)."""
import importlib.util
import os
import re
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "input_soak", os.path.join(here, "..", "..", "bench", "lib", "input_soak.py"))
soak = importlib.util.module_from_spec(spec)
spec.loader.exec_module(soak)

A, B, C = (100, 100), (200, 150), (300, 400)


def step(pos, text=""):
    return {"x": pos[0], "y": pos[1], "text": text}


def click(pos, button=1):
    return [f"press {button} {pos[0]} {pos[1]}", f"release {button} {pos[0]} {pos[1]}"]


def keys(text):
    return [f"key U+{ord(c):04X}" for c in text]


PLAN = [step(A, "ab"), step(B, "c"), step(C, "dé😀")]
READY = ["focus in", "ready 40 40 1840 980"]

# (name, plan, record after the ready line, figures that differ from 0 apart from the totals)
CASES = [
    ("everything in place and order", PLAN,
     click(A) + keys("ab") + click(B) + keys("c") + click(C) + keys("dé😀"), {}),
    ("a drag: the release lands at the next click's place", PLAN,
     ["press 1 100 100", "release 1 200 150"] + keys("ab") + click(B) + keys("c") + click(C)
     + keys("dé😀"), {"drags": 1}),
    ("a press and release still at the previous click's place", PLAN,
     click(A) + keys("ab") + click(A) + keys("c") + click(C) + keys("dé😀"), {"mis_press": 1}),
    ("a press where the pointer was on its way", PLAN,
     click(A) + keys("ab") + ["press 1 150 120", "release 1 200 150"] + keys("c") + click(C) + keys("dé😀"),
     {"mis_press": 1, "drags": 1}),
    ("a click that never came", PLAN,
     click(A) + keys("ab") + keys("c") + click(C) + keys("dé😀"), {"lost_clicks": 1, "early_keys": 1}),
    ("a press nobody asked for", PLAN,
     click(A) + keys("ab") + click((900, 900)) + click(B) + keys("c") + click(C) + keys("dé😀"),
     {"added_clicks": 1}),
    ("a release before its press", PLAN,
     click(A) + keys("ab") + ["release 1 200 150", "press 1 200 150"] + keys("c") + click(C) + keys("dé😀"),
     {"rel_first": 1, "drags": 1, "keys_in_click": 1}),
    ("characters overtake the click they follow", PLAN,
     click(A) + keys("ab") + keys("c") + click(B) + click(C) + keys("dé😀"), {"early_keys": 1}),
    ("characters come after a later click", PLAN,
     click(A) + click(B) + keys("ab") + keys("c") + click(C) + keys("dé😀"), {"late_keys": 2}),
    ("a character between a press and its release", PLAN,
     click(A) + keys("ab") + ["press 1 200 150"] + keys("c") + ["release 1 200 150"] + click(C)
     + keys("dé😀"), {"keys_in_click": 1}),
    ("a character lost, one doubled, one wrong", PLAN,
     click(A) + keys("a") + click(B) + keys("cc") + click(C) + keys("dx😀"),
     {"lost": 2, "added": 2}),
    ("two characters swapped", PLAN,
     click(A) + keys("ba") + click(B) + keys("c") + click(C) + keys("dé😀"), {"lost": 1, "added": 1}),
    ("other buttons and focus changes are counted apart", PLAN,
     click(A) + keys("ab") + ["focus out", "focus in"] + click(B) + keys("c") + click((5, 5), 3)
     + click(C) + keys("dé😀"), {"other_buttons": 2, "focus_out": 1}),
    ("nothing arrived", PLAN, [], {"lost_clicks": 3, "lost": 6}),
]


class Reckoning(unittest.TestCase):
    def test_cases(self):
        for name, plan, record, want in CASES:
            with self.subTest(name):
                # Lines before the ready line (a click that started the window) do not count.
                got = soak.reckon(plan, click(A) + keys("zz") + READY + record)
                expected = {k: 0 for k, _ in soak.FIELDS}
                expected["clicks"] = len(plan)
                expected["chars"] = sum(len(s["text"]) for s in plan)
                expected["got"] = sum(len(l.split()) - 1 for l in record if l.startswith("key"))
                expected.update(want)
                self.assertEqual(got, expected)

    def test_plan_and_script(self):
        import json
        import tempfile
        with tempfile.TemporaryDirectory() as work:
            soak.plan(work, 200, 3000, 40, 60, 600, 400, 3)
            steps = json.load(open(f"{work}/plan.json", encoding="utf-8"))
            self.assertEqual(len(steps), 200)
            self.assertEqual(len({(s["x"], s["y"]) for s in steps}), 200, "click places repeat")
            text = "".join(s["text"] for s in steps)
            self.assertEqual(len(text), 3000)
            self.assertNotIn("%", text)
            self.assertTrue(any(ord(c) > 0xFFFF for c in text), "no emoji in the text")
            for s in steps:
                self.assertTrue(40 < s["x"] < 640 and 60 < s["y"] < 460, s)
            script = open(f"{work}/soak.scp", encoding="utf-8").read().splitlines()
            sends = [l[len("Send>"):] for l in script if l.startswith("Send>")]
            self.assertEqual("".join(sends), text)
            self.assertEqual(sum(l == "LClick" for l in script), 200)
            # The script's own record of what a perfect run gives: nothing wrong in it.
            record = READY[:]
            for s in steps:
                record += click((s["x"], s["y"])) + keys(s["text"])
            r = soak.reckon(steps, record)
            self.assertEqual([k for k, _ in soak.FIELDS if r[k] and k not in ("clicks", "chars", "got")], [])

    def test_xdotool_script(self):
        # xdotool's script lines: quotes group words, the words of "type" are typed one after
        # the other, and a word beginning with "$" would be read as a variable.
        texts = ["$$a\"b'c$d", "", "\"", "'", "a$1b", "$HOME x", " lead", "trail ", "-x --",
                 "'\"'\"", "\\ é😀"]
        steps = [step((10 * i, 10 * i), t) for i, t in enumerate(texts)]
        lines = soak.xdotool_lines(steps)
        typed, clicks = [], 0
        for line in lines:
            if line.startswith("mousemove "):
                clicks += 1
                typed.append("")
                self.assertRegex(line, r"^mousemove \d+ \d+ click 1$")
            elif line == "key --delay 0 dollar":
                typed[-1] += "$"
            else:
                prefix = "type --delay 0 -- "
                self.assertTrue(line.startswith(prefix), line)
                words = re.findall(r"'[^']*'|\"[^\"]*\"", line[len(prefix):])
                self.assertEqual(" ".join(words), line[len(prefix):], "a word outside quotes")
                for w in words:
                    self.assertFalse(w[1:].startswith("$"), line)
                    self.assertGreater(len(w), 2, "an empty word")
                typed[-1] += "".join(w[1:-1] for w in words)
        self.assertEqual(clicks, len(texts))
        self.assertEqual(typed, texts)


if __name__ == "__main__":
    sys.exit(unittest.main())
