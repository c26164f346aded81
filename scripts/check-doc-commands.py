#!/usr/bin/env python3
"""Runs every shell block of the user docs as written and compares it with the output shown.

    scripts/check-doc-commands.py SOURCE BUILD [FILE.md ...]

The files are README.md and docs/guide/*.md unless named. Each ```sh block runs with bash in a
fresh temporary folder that holds a copy of the checkout's docs/ and examples/ and a link
`build` to the build tree BUILD, so `build/cli/rectfit-cli` is the program under test. When a
plain ``` block follows the shell block with only blank lines between, the block's standard
output and standard error, together, must be that block's text; a line `...` there stands for
any number of lines. Python writes unbuffered, so its lines come in the order a terminal shows.
A block with no output shown must end with exit status 0 (bash -e, with pipefail). A block
right after a line `<!-- doc-test: skip REASON -->` is not run: installs, packages and apt,
which change the machine. In a sanitizer build, RECTFIT_PYTHON_PRELOAD names the runtime that
a block which starts python3 preloads into it, as the module's tests do.
"""

import difflib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\S*)\s*$")
SKIP = re.compile(r"^<!-- doc-test: skip (.+?) -->$")
ELLIPSIS = "..."
# What a block finds beside it, copied so that a block may write into it.
COPIED = ("docs", "examples")


class Block:
    def __init__(self, path, line, language, text, skip):
        self.path, self.line, self.language, self.text, self.skip = path, line, language, text, skip
        self.output = None

    def where(self):
        return f"{self.path}:{self.line}"


def blocks_of(path):
    """The fenced blocks of a Markdown file, each shell block with the output block after it."""
    lines = path.read_text(encoding="utf-8").split("\n")
    found, i, skip = [], 0, None
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            marker = SKIP.match(lines[i].strip())
            if marker:
                skip = marker.group(1)
            elif lines[i].strip():
                skip = None
            i += 1
            continue
        start = i
        i += 1
        while i < len(lines) and not lines[i].startswith("```"):
            i += 1
        block = Block(path, start + 1, fence.group(1), "\n".join(lines[start + 1:i]) + "\n", skip)
        block.end = i + 1
        previous = found[-1] if found else None
        if (block.language == "" and previous is not None and previous.language == "sh"
                and all(not line.strip() for line in lines[previous.end:start])):
            previous.output = block.text
        found.append(block)
        skip = None
        i += 1
    return [block for block in found if block.language == "sh"]


def matches(shown, got):
    """Whether the lines got are the lines shown, a line `...` there standing for any lines."""
    if not shown:
        return not got
    if shown[0] == ELLIPSIS:
        return any(matches(shown[1:], got[k:]) for k in range(len(got) + 1))
    return bool(got) and shown[0] == got[0] and matches(shown[1:], got[1:])


def clean_lines(text):
    lines = [line.rstrip() for line in text.split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def environment(folder, block):
    # As on a machine without a display: rectfit-cli draws there by itself, and the window says
    # that it has none.
    env = {key: value for key, value in os.environ.items()
           if not key.startswith("LC_")
           and key not in ("LANGUAGE", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(LANG="C.UTF-8", HOME=str(folder), MPLBACKEND="Agg",
               PYTHONDONTWRITEBYTECODE="1", PYTHONUNBUFFERED="1")
    preload = os.environ.get("RECTFIT_PYTHON_PRELOAD")
    if preload and "python3" in block.text:
        env.update(LD_PRELOAD=preload, LSAN_OPTIONS="detect_leaks=0")
    return env


def run(block, source, build):
    """None when the block does what it shows, else what went wrong."""
    with tempfile.TemporaryDirectory(prefix="rectfit-doc-") as name:
        folder = pathlib.Path(name)
        for part in COPIED:
            shutil.copytree(source / part, folder / part)
        (folder / "build").symlink_to(build.resolve(), target_is_directory=True)
        (folder / "block.sh").write_text(block.text)
        options = ["-o", "pipefail"] if block.output is not None else ["-e", "-o", "pipefail"]
        done = subprocess.run(["bash", *options, "block.sh"], cwd=folder,
                              env=environment(folder, block), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              errors="replace", check=False)
        if block.output is None:
            if done.returncode != 0:
                return f"exit status {done.returncode}:\n{done.stdout}"
            return None
        shown, got = clean_lines(block.output), clean_lines(done.stdout)
        if matches(shown, got):
            return None
        diff = difflib.unified_diff(shown, got, "shown", "printed", lineterm="")
        return "the output differs from the one shown:\n" + "\n".join(diff)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source, build = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    files = [pathlib.Path(f) for f in sys.argv[3:]] or [
        source / "README.md", *sorted((source / "docs" / "guide").glob("*.md"))]
    failures, ran, compared, skipped = 0, 0, 0, []
    for path in files:
        for block in blocks_of(path):
            shown_path = block.where().replace(str(source) + "/", "")
            no_module = not (build / "python" / "rectfit").is_dir()
            if not block.skip and "python3" in block.text and no_module:
                block.skip = "no Python module in this build"
            if block.skip:
                skipped.append(f"{shown_path} ({block.skip})")
                continue
            ran += 1
            compared += block.output is not None
            fault = run(block, source, build)
            if fault:
                failures += 1
                print(f"FAIL {shown_path}: {fault}\n")
    print(f"{ran} shell blocks run ({compared} with their output compared), "
          f"{len(skipped)} skipped:")
    for line in skipped:
        print(f"  {line}")
    if failures:
        print(f"{failures} blocks do not do what the docs show")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
