#!/usr/bin/env python3
"""Every link and picture of the README and of docs/ resolves: the file
exists, and an anchor (#heading) names a heading of its page as GitHub
makes anchors. Prints each broken link; exit status 1 when there is one.
    check_links.py SOURCE_DIR
"""
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")


def anchors(path):
    found = set()
    with open(path, encoding="utf-8") as page:
        for line in page:
            if line.startswith("#"):
                title = line.lstrip("#").strip().lower()
                title = re.sub(r"[^\w\- ]", "", title)
                found.add(title.replace(" ", "-"))
    return found


def broken_links(page):
    text = open(page, encoding="utf-8").read()
    # Links inside code blocks and spans are examples, not links.
    text = re.sub(r"```.*?```", "", text, flags=re.S)
    text = re.sub(r"`[^`\n]*`", "", text)
    for target in LINK.findall(text):
        if re.match(r"[a-z]+:", target):
            continue  # an address outside the repository
        name, _, anchor = target.partition("#")
        resolved = os.path.normpath(os.path.join(os.path.dirname(page), name)) if name else page
        if not os.path.exists(resolved):
            yield target, "no such file"
        elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
            yield target, "no such heading"


def main():
    source = sys.argv[1]
    pages = [os.path.join(source, "README.md")]
    docs = os.path.join(source, "docs")
    pages += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    failures = 0
    for page in pages:
        for target, why in broken_links(page):
            print("%s: %s: %s" % (os.path.relpath(page, source), target, why))
            failures += 1
    print("%d pages, %s" % (len(pages), "links resolve" if not failures else "broken links"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
