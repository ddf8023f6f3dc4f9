#!/usr/bin/python3
"""What the reference says is not built must really be missing from the engine.

    claims_test.py SOURCE_DIR

Every sentence of reference/ that says something is "not built" is checked:
  - a family's "about:" text may say so only when the family has a command marked "built: no";
  - a command or variable named in backticks in such a sentence must be missing: a command must
    be marked "built: no", and a variable's name must appear nowhere in the engine's sources
    as a quoted text.
Prints one line per false claim and exits 1 when there is one.
"""
import pathlib
import re
import sys

NOT_BUILT = re.compile(r"not (?:yet )?built|isn't built", re.IGNORECASE)


def command_files(root):
    """{keyword (upper case): built?} and {family file: [sentences of its about: text]}."""
    built, about = {}, {}
    for path in sorted((root / "reference" / "commands").glob("*.txt")):
        keyword = None
        text = path.read_text(encoding="utf-8").splitlines()
        about_lines, in_about = [], False
        for line in text:
            if line.startswith("about:"):
                in_about = True
                about_lines.append(line[6:])
                continue
            if in_about and line.startswith("  "):
                about_lines.append(line)
                continue
            in_about = False
            if line.startswith("keyword:"):
                keyword = line.split(":", 1)[1].strip().upper()
            elif line.startswith("built:") and keyword:
                built[keyword] = line.split(":", 1)[1].strip() == "yes"
        about[path.name] = " ".join(l.strip() for l in about_lines)
    return built, about


def sentences(text):
    return re.split(r"(?<=[.;])\s+", text)


def source_text(root):
    parts = []
    for path in (root / "src").rglob("*"):
        if path.suffix in (".cpp", ".h", ".inc") and path.name != "reference_data.inc":
            parts.append(path.read_text(encoding="utf-8", errors="replace"))
    return "\n".join(parts)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    built, about = command_files(root)
    sources = source_text(root)
    false_claims = []

    for name, text in about.items():
        for sentence in sentences(text):
            if NOT_BUILT.search(sentence) and all(built.get(k, True) for k in family_keywords(root, name)):
                false_claims.append(f"reference/commands/{name}: every command is built, yet: {sentence}")

    claim_files = sorted((root / "reference" / "pages").glob("*.md")) + \
        sorted((root / "reference" / "commands").glob("*.txt"))
    for path in claim_files:
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if not NOT_BUILT.search(line):
                continue
            for token in re.findall(r"`([^`]+)`", line):
                word = token.split(">")[0].strip()
                if word.upper() in built:
                    if built[word.upper()]:
                        false_claims.append(f"{path.relative_to(root)}:{number}: {word} is built")
                elif re.fullmatch(r"[A-Z][A-Z0-9_]+", word) and f'"{word}"' in sources:
                    false_claims.append(f"{path.relative_to(root)}:{number}: the engine reads {word}")

    for claim in false_claims:
        print(claim)
    print(f"{len(false_claims)} false claim(s) of something not built" if false_claims else "no false claims")
    return 1 if false_claims else 0


def family_keywords(root, name):
    keywords = []
    for line in (root / "reference" / "commands" / name).read_text(encoding="utf-8").splitlines():
        if line.startswith("keyword:"):
            keywords.append(line.split(":", 1)[1].strip().upper())
    return keywords


if __name__ == "__main__":
    sys.exit(main())
