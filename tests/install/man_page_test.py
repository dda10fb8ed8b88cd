#!/usr/bin/env python3
"""Checks the manual page of korvane-convert against the program.

Usage: man_page_test.py PATH/korvane-convert PATH/korvane-convert.1

The page must render with man(1) without warnings and with the sections a
reader looks for. Its OPTIONS section must have an entry for every option
--help names, in its table or in its text (--json is only explained under
--info there), pair short and long names as --help's table does, and the
page must mention no option that --help does not. Its -f entry must describe
the formats --help lists, in the same order.
Exits 0 when all holds, 1 otherwise, 77 when man(1) is not installed.
"""

import os
import re
import shutil
import subprocess
import sys

# "-o, --output FILE" or "--info": an option entry in --help's table, or the
# tag of an entry in the page's OPTIONS section.
ENTRY = re.compile(r"^\s*(?:(-[A-Za-z])\b[^,]*, )?(--[a-z][a-z-]*)\b")
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][a-z-]*)")


def help_entries(help_text):
    return {match.groups() for match in map(ENTRY.match, help_text.splitlines())
            if match and match.group(0).startswith("  ")}


def help_formats(help_text):
    """The formats of --help's list, in its order."""
    section = help_text.split("Formats (-f, --format FORMAT):\n", 1)[1]
    return re.findall(r"^  ([a-z0-9]+) ", section.split("\n\n", 1)[0], re.M)


def page_formats(page_source):
    """The formats the page's -f entry describes: ".B NAME" (or ".BR NAME")
    followed by a line saying what it "is"."""
    entry = page_source.split("\\-\\-format", 1)[1].split("\n.TP", 1)[0]
    return re.findall(r"^\.BR? ([a-z0-9]+)\n(?:\(the default\) )?is ", entry, re.M)


def page_sections(page):
    sections, name = {}, None
    for line in page.splitlines():
        if line and not line[0].isspace():
            name = line.strip()
            sections[name] = []
        elif name:
            sections[name].append(line)
    return sections


def page_entries(option_lines):
    # Entry tags sit at the section's indent; their descriptions deeper.
    indent = min((len(line) - len(line.lstrip()) for line in option_lines if line.strip()), default=0)
    entries = set()
    for line in option_lines:
        if line.strip() and len(line) - len(line.lstrip()) == indent:
            match = ENTRY.match(line)
            if match and line.lstrip().startswith("-"):
                entries.add(match.groups())
    return entries


def main():
    program, page_path = sys.argv[1], sys.argv[2]
    if not shutil.which("man"):
        print("SKIP: man is not installed")
        return 77
    problems = []

    rendered = subprocess.run(["man", "--warnings", "-l", page_path], capture_output=True, text=True,
                              env=dict(os.environ, MANWIDTH="100", LANG="C.UTF-8", MAN_KEEP_FORMATTING=""))
    if rendered.returncode != 0 or rendered.stderr.strip():
        problems.append("man -l: status %d, %s" % (rendered.returncode, rendered.stderr.strip()))
    # Overstrike bold and underline, should man keep them.
    page = re.sub(r".\x08", "", rendered.stdout)
    sections = page_sections(page)
    for wanted in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES"):
        if wanted not in sections:
            problems.append("no %s section (sections: %s)" % (wanted, ", ".join(sections)))

    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    help_table = help_entries(help_text)
    known = set(OPTION.findall(help_text))
    if not help_table:
        problems.append("found no option table in --help")
    page_table = page_entries(sections.get("OPTIONS", [""]))
    for entry in sorted(help_table - page_table, key=str):
        problems.append("--help lists %s, the page has no such entry" % ", ".join(filter(None, entry)))
    in_page_table = {name for entry in page_table for name in entry if name}
    for name in sorted(known - in_page_table):
        problems.append("--help names %s, the page's OPTIONS have no entry for it" % name)
    for name in sorted(set(OPTION.findall(page)) - known):
        problems.append("the page mentions %s, --help does not" % name)

    with open(page_path, encoding="utf-8") as source:
        described = page_formats(source.read())
    if described != help_formats(help_text):
        problems.append("the page's -f entry describes %s, --help lists %s"
                        % (described, help_formats(help_text)))

    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("PASS %d options, the same in --help and the page" % len(known))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
