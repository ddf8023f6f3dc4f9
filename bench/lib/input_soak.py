#!/usr/bin/python3
"""The plan and the reckoning of bench/input_soak.sh.

    input_soak.py plan WORK CLICKS CHARS X Y WIDTH HEIGHT [SEED]
        writes WORK/plan.json (one step per click: the position, then the text typed after it)
        and WORK/soak.scp (the same steps as an engine script)
    input_soak.py xdotool WORK
        performs the steps as one xdotool script (WORK/soak.xdo); prints the seconds
    input_soak.py compare WORK LOG
        compares a tests/desktop/clients/tk_logger.py log with the plan; prints one line of
        "name=value" fields (see FIELDS)
    input_soak.py table ROWS
        prints the runs' figures side by side

The clicks land at distinct positions, so a press or release tells which click it belongs to.
"""
import difflib
import json
import random
import subprocess
import sys
import time

# ASCII apart from "%" (which starts a variable reference in a script line), Latin-1 letters,
# Greek and CJK, and one emoji: all but the ASCII need keycodes the typer borrows.
SPECIAL = "ÅåÄäÖöÉéÑñßÿ" "αβγδΩΣλπ" "漢字日本語" "😀"
ASCII = [chr(c) for c in range(0x20, 0x7F) if chr(c) != "%"]

FIELDS = [
    ("clicks", "clicks asked"),
    ("mis_press", "presses not at the asked position"),
    ("drags", "presses whose release came elsewhere (or never)"),
    ("lost_clicks", "asked clicks with no press at all"),
    ("added_clicks", "presses beyond the asked clicks"),
    ("rel_first", "releases with no press before them"),
    ("other_buttons", "events of buttons other than the left one"),
    ("early_keys", "characters that arrived before the click they follow in the script"),
    ("late_keys", "characters that arrived after a later click"),
    ("keys_in_click", "characters that arrived between a press and its release"),
    ("chars", "characters asked"),
    ("got", "characters received"),
    ("lost", "characters asked and not received"),
    ("added", "characters received and not asked (or in the wrong place)"),
    ("focus_out", "times the window lost the keyboard focus"),
]


def plan(work, clicks, chars, x0, y0, width, height, seed=7):
    rnd = random.Random(seed)
    margin = 12
    cols, rows = width - 2 * margin, height - 2 * margin
    if cols * rows < clicks:
        sys.exit("the window is too small for that many distinct clicks")
    spots = rnd.sample(range(cols * rows), clicks)
    cuts = sorted(rnd.randint(0, chars) for _ in range(clicks - 1))
    sizes = [b - a for a, b in zip([0] + cuts, cuts + [chars])]
    steps = []
    for spot, size in zip(spots, sizes):
        text = "".join(rnd.choice(SPECIAL) if rnd.random() < 0.25 else rnd.choice(ASCII)
                       for _ in range(size))
        steps.append({"x": x0 + margin + spot % cols, "y": y0 + margin + spot // cols, "text": text})
    with open(f"{work}/plan.json", "w", encoding="utf-8") as f:
        json.dump(steps, f, ensure_ascii=False)
    with open(f"{work}/soak.scp", "w", encoding="utf-8") as f:
        f.write(f"// {clicks} clicks, {chars} characters typed between them\n")
        # Typed text is never read as a variable's name or an expression, and no error box may
        # stop the run halfway.
        f.write("Let>VAREXPLICIT=1\nLet>DISABLE_COMPLEX_EXPRESSIONS=1\nLet>IGNOREERRORS=1\n")
        for s in steps:
            f.write(f"MouseMove>{s['x']},{s['y']}\nLClick\n")
            if s["text"]:
                f.write(f"Send>{s['text']}\n")


def xdotool_lines(steps):
    """The steps as an xdotool script (one command a line, run as "xdotool FILE"). Its lines are
    cut into words at blanks, single or double quotes group them, and the words of "type" are
    typed one after the other; a word that begins with "$" names a variable, so a "$" that would
    begin one is typed as its key."""
    lines = []
    for s in steps:
        lines.append(f"mousemove {s['x']} {s['y']} click 1")
        text = s["text"]
        while text.startswith("$"):
            lines.append("key --delay 0 dollar")
            text = text[1:]
        if not text:
            continue
        words, word, quote = [], "", "'"
        for ch in text:
            need = '"' if ch == "'" else "'" if ch == '"' else quote
            if need != quote:
                if word:
                    words.append(quote + word + quote)
                word, quote = "", need
            word += ch
        words.append(quote + word + quote)
        lines.append("type --delay 0 -- " + " ".join(words))
    return lines


def run_xdotool(work):
    steps = json.load(open(f"{work}/plan.json", encoding="utf-8"))
    with open(f"{work}/soak.xdo", "w", encoding="utf-8") as f:
        f.write("\n".join(xdotool_lines(steps)) + "\n")
    start = time.monotonic()
    subprocess.run(["xdotool", f"{work}/soak.xdo"], check=False)
    print(f"{time.monotonic() - start:.2f}")


def align(asked, pressed):
    """Pairs the asked click positions with the observed press positions, in order, at the least
    cost: a press at its click's position costs nothing, a press elsewhere (misplaced), a click
    without a press (lost) and a press without a click (added) cost one each. Returns, for every
    press, the index of its click or None."""
    n, m = len(asked), len(pressed)
    # cost[i][j]: the cheapest pairing of the first i clicks with the first j presses
    cost = [list(range(m + 1))] + [[i] + [0] * m for i in range(1, n + 1)]
    for i in range(1, n + 1):
        row, up, a = cost[i], cost[i - 1], asked[i - 1]
        for j in range(1, m + 1):
            row[j] = min(up[j - 1] + (pressed[j - 1] != a), up[j] + 1, row[j - 1] + 1)
    owner = [None] * m
    i, j = n, m
    while i > 0 and j > 0:
        if cost[i][j] == cost[i - 1][j - 1] + (pressed[j - 1] != asked[i - 1]):
            owner[j - 1] = i - 1
            i, j = i - 1, j - 1
        elif cost[i][j] == cost[i - 1][j] + 1:
            i -= 1
        else:
            j -= 1
    return owner


def reckon(steps, lines):
    """Compares the lines of a logger's record with the steps asked; returns the FIELDS."""
    asked = [(s["x"], s["y"]) for s in steps]
    want, want_step = [], []
    for i, s in enumerate(steps):
        for ch in s["text"]:
            want.append(ord(ch))
            want_step.append(i)

    r = {k: 0 for k, _ in FIELDS}
    r["clicks"], r["chars"] = len(steps), len(want)
    events = []
    started = False
    for line in lines:
        f = line.split()
        if f[:1] == ["ready"]:
            started = True
        elif started and f:
            events.append(f)
    pressed = [(int(f[2]), int(f[3])) for f in events if f[:2] == ["press", "1"]]
    owner = iter(align(asked, pressed))

    got, got_step, got_in_click = [], [], []
    current = -1     # the click of the last press: the characters after it are its text
    down = None      # the place of the press whose release is still to come
    clicked = set()
    for f in events:
        if f[0] in ("press", "release") and len(f) == 4:
            if f[1] != "1":
                r["other_buttons"] += 1
                continue
            pos = (int(f[2]), int(f[3]))
            if f[0] == "press":
                if down is not None:
                    r["drags"] += 1   # its release never came
                down = pos
                click = next(owner)
                if click is None:
                    r["added_clicks"] += 1
                    continue
                clicked.add(click)
                if pos != asked[click]:
                    r["mis_press"] += 1
                current = click
            elif down is None:
                r["rel_first"] += 1
            else:
                if pos != down:
                    r["drags"] += 1
                down = None
        elif f[0] == "key":
            for code in f[1:]:
                got.append(int(code[2:], 16))
                got_step.append(current)
                got_in_click.append(down is not None)
        elif f[:2] == ["focus", "out"]:
            r["focus_out"] += 1
    if down is not None:
        r["drags"] += 1
    r["lost_clicks"] = len(steps) - len(clicked)
    r["got"] = len(got)
    matched = 0
    sm = difflib.SequenceMatcher(None, want, got, autojunk=False)
    for a, b, size in sm.get_matching_blocks():
        matched += size
        for k in range(size):
            expected, arrived = want_step[a + k], got_step[b + k]
            if arrived < expected:
                r["early_keys"] += 1
            elif arrived > expected:
                r["late_keys"] += 1
            if got_in_click[b + k]:
                r["keys_in_click"] += 1
    r["lost"] = len(want) - matched
    r["added"] = len(got) - matched
    return r


def compare(work, log_path):
    steps = json.load(open(f"{work}/plan.json", encoding="utf-8"))
    with open(log_path, encoding="utf-8", errors="replace") as log:
        r = reckon(steps, log)
    print(" ".join(f"{k}={r[k]}" for k, _ in FIELDS))


def table(rows_path):
    """Prints the rows of the runs ("row WM TOOL EXIT SECONDS name=value...") side by side: a
    column per window manager and tool, a line per figure."""
    runs = []
    for line in open(rows_path, encoding="utf-8"):
        f = line.split()
        if len(f) < 5 or f[0] != "row":
            continue
        figures = dict(kv.split("=", 1) for kv in f[5:])
        figures["exit"] = f[3]
        try:
            figures["seconds"] = f"{float(f[4]):.1f}"
        except ValueError:
            figures["seconds"] = "?"
        runs.append((f[1], f[2], figures))
    if not runs:
        print("no runs finished")
        return
    names = [("seconds", "from the tool's start to its end"), ("exit", "the tool's exit code")] + FIELDS
    width = max(len(n) for n, _ in names) + 2
    print()
    print(" " * width + "".join(f"{wm:>12}" for wm, _, _ in runs))
    print(" " * width + "".join(f"{tool:>12}" for _, tool, _ in runs))
    for name, _ in names:
        print(f"{name:<{width}}" + "".join(f"{fig.get(name, '-'):>12}" for _, _, fig in runs))
    print()
    for name, text in names:
        print(f"  {name:<{width}}{text}")


def main(argv):
    if len(argv) >= 8 and argv[0] == "plan":
        plan(argv[1], *map(int, argv[2:8]), *map(int, argv[8:9]))
    elif len(argv) == 2 and argv[0] == "xdotool":
        run_xdotool(argv[1])
    elif len(argv) == 3 and argv[0] == "compare":
        compare(argv[1], argv[2])
    elif len(argv) == 2 and argv[0] == "table":
        table(argv[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
