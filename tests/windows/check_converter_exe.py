#!/usr/bin/env python3
"""Checks a built KorvaneConvert.exe without running it: the PE format and
subsystem, static linking, the version block, the manifest (common
controls 6, per-monitor DPI awareness), and its two string tables: English
and Simplified Chinese hold the same texts, each with the same arguments.

Usage: check_converter_exe.py {i686|x86_64} PATH/KorvaneConvert.exe VERSION
Prints one PASS/FAIL line per check and "N passed, M failed"; exits 1 on
any failure. Standard library only.
"""

import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_exe import (RT_MANIFEST, RT_STRING, RT_VERSION, Checks, PeFile,  # noqa: E402
                       check_format, check_static, expect, version_tree)

ENGLISH, CHINESE_SIMPLIFIED = 0x0409, 0x0804


def string_tables(resources):
    """{language: {id: text}} of every string table."""
    tables = {}
    for (kind, block, language), data in resources.items():
        if kind != RT_STRING:
            continue
        at = 0
        for index in range(16):
            length = struct.unpack_from("<H", data, at)[0]
            if length:
                text = data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                tables.setdefault(language, {})[(block - 1) * 16 + index] = text
            at += 2 + 2 * length
    return tables


def check_texts(resources):
    problems = []
    tables = string_tables(resources)
    expect(problems, "string table languages", sorted(tables), [ENGLISH, CHINESE_SIMPLIFIED])
    english, chinese = tables.get(ENGLISH, {}), tables.get(CHINESE_SIMPLIFIED, {})
    expect(problems, "ids without a Chinese text", sorted(set(english) - set(chinese)), [])
    expect(problems, "ids without an English text", sorted(set(chinese) - set(english)), [])
    for string_id in sorted(set(english) & set(chinese)):
        arguments = [sorted(set(re.findall(r"%\d", text))) for text in (english[string_id],
                                                                      chinese[string_id])]
        expect(problems, "arguments of string %d" % string_id, arguments[1], arguments[0])
        mnemonics = [text.count("&") - 2 * text.count("&&") for text in (english[string_id],
                                                                         chinese[string_id])]
        expect(problems, "mnemonics of string %d" % string_id, mnemonics[1], mnemonics[0])
    return problems


def check_manifest(resources):
    problems = []
    manifests = [value for key, value in resources.items() if key[0] == RT_MANIFEST]
    expect(problems, "manifest resources", len(manifests), 1)
    if not manifests:
        return problems
    root = ElementTree.fromstring(manifests[0].decode("utf-8"))
    identities = [(e.get("name"), e.get("version")) for e in root.iter()
                  if e.tag.endswith("}assemblyIdentity")]
    expect(problems, "dependencies", identities,
           [("Microsoft.Windows.Common-Controls", "6.0.0.0")])
    level = [e.get("level") for e in root.iter() if e.tag.endswith("}requestedExecutionLevel")]
    expect(problems, "execution levels", level, ["asInvoker"])
    settings = {e.tag.rsplit("}", 1)[-1]: e.text.strip() for e in root.iter()
                if e.tag.endswith(("}dpiAware", "}dpiAwareness", "}longPathAware"))}
    expect(problems, "dpiAware", settings.get("dpiAware"), "true/pm")
    expect(problems, "dpiAwareness first choice",
           settings.get("dpiAwareness", "").split(",")[0], "PerMonitorV2")
    expect(problems, "longPathAware", settings.get("longPathAware"), "true")
    return problems


def check_version(resources, version):
    problems = []
    data = resources.get((RT_VERSION, 1, ENGLISH))
    if data is None:
        return ["no version resource 1 in language 0x0409"]
    _, fixed, children, _ = version_tree(data)
    numbers = [int(part) for part in version.split(".")]
    file_ms, file_ls = struct.unpack_from("<II", fixed, 8)
    expect(problems, "fixed file version", (file_ms, file_ls),
           (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3]))
    strings = {}
    for child_key, _, grandchildren in children:
        if child_key == "StringFileInfo":
            for _, _, entries in grandchildren:
                strings.update({name: value.decode("utf-16-le").rstrip("\0")
                                for name, value, _ in entries})
    expect(problems, "OriginalFilename", strings.get("OriginalFilename"), "KorvaneConvert.exe")
    expect(problems, "FileVersion", strings.get("FileVersion"), version)
    return problems


def main():
    architecture, path, version = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(path, "rb") as f:
        pe = PeFile(f.read())
    resources = pe.resources()
    checks = Checks()
    label = "%s %s: " % (architecture, os.path.basename(path))
    checks.check(label + "PE format and GUI subsystem", check_format(pe, architecture))
    checks.check(label + "statically linked", check_static(pe))
    checks.check(label + "version resource", check_version(resources, version))
    checks.check(label + "manifest: common controls 6, per-monitor DPI", check_manifest(resources))
    checks.check(label + "English and Chinese texts, the same ids and arguments",
                 check_texts(resources))
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
