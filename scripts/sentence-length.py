#!/usr/bin/env python3
"""The average words a sentence in Markdown files' prose: scripts/sentence-length.py FILE.md ...

Code blocks, tables, headings, pictures and HTML comments are left out; a list item counts as a
sentence of its own where it ends without a full stop.
"""

import re
import sys

SENTENCE_END = re.compile(r"(?<=[.!?])\s+(?=[A-Z`\"(*\[])")


def prose(text):
    text = re.sub(r"```.*?```", "", text, flags=re.S)
    text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    paragraphs, current = [], []
    for line in text.split("\n"):
        stripped = line.strip()
        if not stripped or stripped.startswith(("#", "|", "![")) or re.match(r"^[-*] ", stripped):
            if current:
                paragraphs.append(" ".join(current))
            current = [stripped[2:]] if re.match(r"^[-*] ", stripped) else []
            continue
        current.append(stripped)
    if current:
        paragraphs.append(" ".join(current))
    return paragraphs


def sentences(paragraphs):
    for paragraph in paragraphs:
        # "e.g." and "i.e." end no sentence.
        paragraph = paragraph.replace("e.g. ", "e.g.\u00a0").replace("i.e. ", "i.e.\u00a0")
        yield from (part for part in SENTENCE_END.split(paragraph) if part.strip())


def main():
    total_words = total_sentences = 0
    for name in sys.argv[1:]:
        found = list(sentences(prose(open(name, encoding="utf-8").read())))
        words = sum(len(s.split()) for s in found)
        print(f"{name}: {len(found)} sentences, {words / max(len(found), 1):.1f} words a sentence")
        total_words += words
        total_sentences += len(found)
    if len(sys.argv) > 2:
        average = total_words / max(total_sentences, 1)
        print(f"all: {total_sentences} sentences, {average:.1f} words a sentence")


if __name__ == "__main__":
    main()
