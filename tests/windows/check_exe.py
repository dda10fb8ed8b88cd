#!/usr/bin/env python3
"""Checks a built Korvane.exe without running it: the PE format and
subsystem, static linking, the version block, the manifest, the icon group,
and the dialog templates and string of the resources.

Usage: check_exe.py {i686|x86_64} PATH/Korvane.exe [VERSION]
VERSION (four numbers, "1.2.3.4") is what the version block must say; by
default it is read from the version header the build configured next to
the program (BUILD/app/resources/korvane_version.h).
Prints one PASS/FAIL line per check and "N passed, M failed"; exits 1 on
any failure. Standard library only.
"""

import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_ICON, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 6, 14, 16, 24
CHINESE_SIMPLIFIED = 0x0804

# DLLs every Windows has; anything else (the compiler's runtime DLLs) means
# the program was not linked statically.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "comdlg32.dll",
               "ole32.dll", "oleaut32.dll", "shell32.dll", "advapi32.dll", "msvcrt.dll",
               "shlwapi.dll"}

WS_CHILD, WS_VISIBLE, WS_TABSTOP, WS_GROUP, WS_BORDER = 0x40000000, 0x10000000, 0x10000, 0x20000, 0x800000
BUTTON, EDIT, STATIC = 0x80, 0x81, 0x82
PREDEFINED_CLASSES = {"button": BUTTON, "edit": EDIT, "static": STATIC}


class PeFile:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, virtual_size, rva, raw_size, raw_pointer = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((rva, max(virtual_size, raw_size), raw_pointer))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("RVA %#x outside every section" % rva)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imported_dlls(self):
        rva = self.directories[1][0]
        names = []
        while rva:
            descriptor = struct.unpack_from("<IIIII", self.data, self.offset(rva))
            if descriptor[3] == 0:
                break
            names.append(self.c_string(descriptor[3]).lower())
            rva += 20
        return names

    def resources(self):
        """{(type, name, language): bytes}; names are ints or strings."""
        root_rva = self.directories[2][0]
        root = self.offset(root_rva)
        found = {}

        def entry_name(value):
            if value & 0x80000000:
                at = root + (value & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, at)[0]
                return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            return value

        def walk(directory, path):
            named, numbered = struct.unpack_from("<HH", self.data, root + directory + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, root + directory + 16 + 8 * i)
                key = path + (entry_name(name),)
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, key)
                else:
                    data_rva, size = struct.unpack_from("<II", self.data, root + target)
                    start = self.offset(data_rva)
                    found[key] = self.data[start:start + size]

        walk(0, ())
        return found


def version_tree(data, at=0):
    """One node of a version block: (key, value bytes, children, next offset)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    cursor = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[cursor:cursor + value_bytes]
    cursor = (cursor + value_bytes + 3) & ~3
    children = []
    while cursor < end:
        child = version_tree(data, cursor)
        children.append(child[:3])
        cursor = (child[3] + 3) & ~3
    return key, value, children, end


def read_text(data, at):
    """A template's name-or-ordinal field: (int or str, next offset)."""
    first = struct.unpack_from("<H", data, at)[0]
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def parse_dialog(data):
    version, signature = struct.unpack_from("<HH", data, 0)
    if (version, signature) != (1, 0xFFFF):
        raise ValueError("not an extended dialog template")
    _, exstyle, style, count, x, y, cx, cy = struct.unpack_from("<IIIHhhhh", data, 4)
    at = 26
    menu, at = read_text(data, at)
    window_class, at = read_text(data, at)
    caption, at = read_text(data, at)
    point_size, weight, italic, charset = struct.unpack_from("<HHBB", data, at)
    face, at = read_text(data, at + 6)
    dialog = {"style": style, "exstyle": exstyle, "size": (cx, cy), "caption": caption,
              "font": (point_size, face), "items": []}
    for _ in range(count):
        at = (at + 3) & ~3
        _, item_exstyle, item_style, ix, iy, icx, icy, item_id = struct.unpack_from("<IIIhhhhI", data, at)
        at += 24
        item_class, at = read_text(data, at)
        text, at = read_text(data, at)
        extra = struct.unpack_from("<H", data, at)[0]
        at += 2 + extra
        dialog["items"].append({"style": item_style, "id": item_id if item_id != 0xFFFFFFFF else -1,
                                "rect": (ix, iy, icx, icy), "class": item_class, "text": text})
    return dialog


def string_resource(resources, string_id):
    block = resources.get((RT_STRING, string_id // 16 + 1, CHINESE_SIMPLIFIED))
    if block is None:
        return None
    at = 0
    for index in range(16):
        length = struct.unpack_from("<H", block, at)[0]
        text = block[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        if index == string_id % 16:
            return text
        at += 2 + 2 * length
    return None


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, problems):
        if problems:
            self.failed += 1
            print("FAIL %s: %s" % (name, "; ".join(problems)))
        else:
            self.passed += 1
            print("PASS %s" % name)


def expect(problems, what, actual, wanted):
    if actual != wanted:
        problems.append("%s is %r, expected %r" % (what, actual, wanted))


def check_format(pe, architecture):
    problems = []
    wanted = {"i686": (0x14C, 0x10B), "x86_64": (0x8664, 0x20B)}[architecture]
    expect(problems, "machine and optional-header magic", (pe.machine, pe.magic), wanted)
    expect(problems, "subsystem", pe.subsystem, 2)  # the Windows GUI subsystem
    return problems


def check_static(pe):
    foreign = [name for name in pe.imported_dlls() if name not in SYSTEM_DLLS]
    return ["imports non-system DLLs %s" % foreign] if foreign else []


def built_version(exe_path):
    header = os.path.join(os.path.dirname(os.path.abspath(exe_path)), "resources", "korvane_version.h")
    with open(header, encoding="utf-8") as f:
        match = re.search(r'#define KORVANE_VERSION_TEXT "([0-9.]+)"', f.read())
    if not match:
        raise ValueError("no KORVANE_VERSION_TEXT in " + header)
    return match.group(1)


def check_version(resources, version):
    numbers = [int(part) for part in version.split(".")]
    problems = []
    data = resources.get((RT_VERSION, 1, CHINESE_SIMPLIFIED))
    if data is None:
        return ["no version resource 1 in language 0x0804"]
    key, fixed, children, _ = version_tree(data)
    expect(problems, "root key", key, "VS_VERSION_INFO")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed)
    expect(problems, "fixed-info signature", signature, 0xFEEF04BD)
    wanted = (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
    expect(problems, "fixed file version", (file_ms, file_ls), wanted)
    expect(problems, "fixed product version", (product_ms, product_ls), wanted)
    tables = {}
    translation = None
    for child_key, _, grandchildren in children:
        if child_key == "StringFileInfo":
            for table_key, _, strings in grandchildren:
                tables[table_key] = {name: value.decode("utf-16-le").rstrip("\0")
                                     for name, value, _ in strings}
        elif child_key == "VarFileInfo":
            for var_key, value, _ in grandchildren:
                if var_key == "Translation":
                    translation = struct.unpack_from("<HH", value)
    expect(problems, "string tables", sorted(tables), ["080404b0"])
    strings = tables.get("080404b0", {})
    for name, wanted in (("FileVersion", version), ("ProductVersion", version),
                         ("FileDescription", "Korvane"), ("InternalName", "Korvane.exe"),
                         ("OriginalFilename", "Korvane.exe")):
        expect(problems, name, strings.get(name), wanted)
    for name in ("CompanyName", "ProductName", "LegalCopyright"):
        if name not in strings:
            problems.append("%s missing" % name)
    expect(problems, "translation", translation, (0x0804, 1200))
    return problems


def check_manifest(resources):
    problems = []
    manifests = {key: value for key, value in resources.items() if key[0] == RT_MANIFEST}
    expect(problems, "manifest resources", [key[1] for key in manifests], [1])
    if not manifests:
        return problems
    text = next(iter(manifests.values())).decode("utf-8")
    root = ElementTree.fromstring(text)
    level = [e for e in root.iter() if e.tag.endswith("}requestedExecutionLevel")]
    expect(problems, "execution levels",
           [(e.get("level"), e.get("uiAccess")) for e in level], [("asInvoker", "false")])
    dpi = [e.text.strip() for e in root.iter() if e.tag.endswith("}dpiAware")]
    expect(problems, "dpiAware", dpi, ["true"])
    if "Common-Controls" in text or any(e.tag.endswith("}dependency") for e in root.iter()):
        problems.append("names a dependency (common controls 6 would theme the dialogs)")
    return problems


def check_icon(resources):
    problems = []
    group = resources.get((RT_GROUP_ICON, 128, CHINESE_SIMPLIFIED))
    if group is None:
        return ["no icon group 128 in language 0x0804"]
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    expect(problems, "group type", kind, 1)
    seen = []
    for i in range(count):
        width, height, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        side = width or 256
        seen.append((side, bits))
        image = resources.get((RT_ICON, icon_id, CHINESE_SIMPLIFIED))
        if image is None or len(image) != size:
            problems.append("image %d (%d px, %d bits) missing or of the wrong size" % (icon_id, side, bits))
            continue
        if side == 256:
            if image[:8] != b"\x89PNG\r\n\x1a\n":
                problems.append("the 256 px image is not PNG")
            elif struct.unpack_from(">II", image, 16) != (256, 256):
                problems.append("the PNG is not 256 x 256")
        else:
            _, dib_width, dib_height, _, dib_bits = struct.unpack_from("<IiiHH", image, 0)
            expect(problems, "image %d bitmap" % icon_id, (dib_width, dib_height, dib_bits),
                   (side, 2 * side, bits))
    wanted = sorted([(s, b) for s in (16, 24, 32, 48) for b in (4, 8, 32)] + [(256, 32)])
    expect(problems, "images (size, bits)", sorted(seen), wanted)
    return problems


def read_layout(major_minor):
    """The dialogs and their controls from dialog_layout.inc, which the in-process
    dialog tests include as C++: {name: {"id", "caption", "size", "controls"}}."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dialog_layout.inc")
    token = re.compile(r'L"([^"]*)"|(-?\d+)|(\w+)')
    dialogs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.replace('" KORVANE_MAJOR_MINOR L"', major_minor)
            match = re.match(r"KORVANE_(DIALOG|CONTROL)\((.*)\)\s*$", line.strip())
            if match is None:
                continue
            # Each field is a string L"...", a number or a name.
            fields = [int(number) if number else name if name else text
                      for text, number, name in token.findall(match.group(2))]
            if match.group(1) == "DIALOG":
                name, dialog_id, caption, width, height = fields
                dialogs[name] = {"id": dialog_id, "caption": caption, "size": (width, height),
                                 "controls": []}
            else:
                name, window_class, control_id, text, x, y, width, height = fields
                if text.startswith("#"):
                    text = int(text[1:])  # an icon's resource number
                window_class = PREDEFINED_CLASSES.get(window_class.lower(), window_class.lower())
                dialogs[name]["controls"].append((window_class, control_id, text, (x, y, width, height)))
    return dialogs


def check_dialog(resources, layout, wanted_dialog, wanted_styles):
    problems = []
    data = resources.get((RT_DIALOG, layout["id"], CHINESE_SIMPLIFIED))
    if data is None:
        return ["no dialog %d in language 0x0804" % layout["id"]]
    dialog = parse_dialog(data)
    wanted_dialog = dict(wanted_dialog, caption=layout["caption"], size=layout["size"])
    for key, value in wanted_dialog.items():
        if key == "style":
            expect(problems, "dialog style bits", dialog["style"] & value, value)
        elif key == "no style":
            expect(problems, "dialog style bits that must be clear", dialog["style"] & value, 0)
        elif key == "exstyle":
            expect(problems, "dialog extended style bits", dialog["exstyle"] & value, value)
        else:
            expect(problems, key, dialog[key], value)
    wanted_items = layout["controls"]
    expect(problems, "style lists for the layout's controls", len(wanted_styles), len(wanted_items))
    expect(problems, "control count", len(dialog["items"]), len(wanted_items))
    for index, (item, wanted, style) in enumerate(zip(dialog["items"], wanted_items, wanted_styles)):
        window_class, control_id, text, rect = wanted
        label = "control %d" % index
        actual_class = item["class"]
        if isinstance(actual_class, str):  # a predefined class may be named or numbered
            actual_class = PREDEFINED_CLASSES.get(actual_class.lower(), actual_class.lower())
        expect(problems, label + " class", actual_class, window_class)
        expect(problems, label + " id", item["id"], control_id)
        expect(problems, label + " text", item["text"], text)
        expect(problems, label + " rect", item["rect"], rect)
        expect(problems, label + " style bits", item["style"] & style, style)
    return problems


def main():
    architecture, path = sys.argv[1], sys.argv[2]
    version = sys.argv[3] if len(sys.argv) > 3 else built_version(path)
    major_minor = ".".join(version.split(".")[:2])
    with open(path, "rb") as f:
        pe = PeFile(f.read())
    resources = pe.resources()
    checks = Checks()
    label = "%s %s: " % (architecture, path.rsplit("/", 1)[-1])
    checks.check(label + "PE format and GUI subsystem", check_format(pe, architecture))
    checks.check(label + "statically linked", check_static(pe))
    checks.check(label + "version resource", check_version(resources, version))
    checks.check(label + "manifest", check_manifest(resources))
    checks.check(label + "icon group", check_icon(resources))

    # Positions, sizes, ids and texts come from dialog_layout.inc; the style
    # bits each template must carry are listed here, control by control.
    layout = read_layout(major_minor)
    shell_font = (9, "MS Shell Dlg")
    checks.check(label + "main dialog template", check_dialog(
        resources, layout["Main"],
        {"font": shell_font,
         "style": 0x80000000 | WS_VISIBLE | 0x00C00000 | 0x00080000 | 0x00040000 | 0x40,
         "no style": 0x00020000 | 0x00010000, "exstyle": 0x00040000},
        [WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x1,
         WS_CHILD | WS_VISIBLE | WS_GROUP,
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | 0x80,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP,
         WS_CHILD | WS_VISIBLE | WS_BORDER | 0x1]))
    checks.check(label + "About box template", check_dialog(
        resources, layout["About"],
        {"font": shell_font, "style": 0x80000000 | 0x00C00000 | 0x00080000 | 0x80},
        [WS_CHILD | WS_VISIBLE | 0x3,
         WS_CHILD | WS_VISIBLE | 0x80,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | 0x1]))
    checks.check(label + "About menu string", [] if string_resource(resources, 101) == "关于 Korvane(&A)..."
                 else ["string 101 is %r" % string_resource(resources, 101)])

    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
