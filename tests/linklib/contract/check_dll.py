#!/usr/bin/env python3
"""What a Windows developer relies on in relvo7link.dll, read from the files
themselves (no Windows needed):

  check_dll.py BUILD HEADER [PACKAGE]
      BUILD: the cross build of one architecture (bin/relvo7link.dll and .def,
      lib/*.dll.a and .lib); PACKAGE: the folder a Windows developer takes

- the DLL exports exactly the header's names, undecorated, and needs no DLL
  beyond KERNEL32, msvcrt and WS2_32 (the C++ runtime is linked in);
- it says it runs from Windows 6.0 (Vista) on, and has a version resource;
- relvo7link.def starts with its LIBRARY line and lists the same names;
- the package holds the DLL, both import libraries, the .def, the header
  and a README, and nothing else (no internal static library);
- x86: every function is __stdcall: it removes its own arguments (ret 4 x
  parameters), and both import libraries give the compiler's "_NAME@n" for
  the export "NAME".

Prints what is wrong and exits 1; exits 77 when binutils for mingw-w64 is missing.
"""
import re
import shutil
import subprocess
import sys

build, header = sys.argv[1], sys.argv[2]
dll = f"{build}/bin/relvo7link.dll"
problems = []

objdump = "x86_64-w64-mingw32-objdump"
if shutil.which(objdump) is None:
    print(f"SKIPPED: {objdump} not installed (Debian package binutils-mingw-w64-x86-64)")
    sys.exit(77)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


dump = run(objdump, "-p", dll)
x86 = "file format pei-i386" in dump

# The header's declarations: name -> number of parameters (None for data).
text = re.sub(r"/\*.*?\*/|^[ \t]*#[^\n]*", "", open(header).read(), flags=re.S | re.M)
declared = {}
for m in re.finditer(r"RELVO7LINK_API\s+(?:extern\s+)?[^;(]*?\b(\w+)\s*(\(([^)]*)\)|\[\w*\]\s*;|;)", text):
    name, params = m.group(1), m.group(3)
    declared[name] = None if params is None else (0 if params.strip() in ("", "void") else params.count(",") + 1)
functions = {n for n, p in declared.items() if p is not None}

# Exports: index -> RVA, and the names.
rvas = [int(r, 16) for r in re.findall(r"^\s*\[\s*\d+\] \+base\[\s*\d+\]\s+([0-9a-f]+) Export RVA", dump, re.M)]
names_table = dump.split("[Ordinal/Name Pointer] Table", 1)[-1].split("\n\n", 1)[0]
exports = dict((name, int(i)) for i, name in re.findall(r"^\s*\[\s*(\d+)\]\s+(\S+)", names_table, re.M))
if sorted(exports) != sorted(declared):
    problems.append(f"exports {sorted(set(exports) ^ set(declared))} differ from the header's names")

imports = sorted(n.upper() for n in re.findall(r"DLL Name: (\S+)", dump))
if imports != ["KERNEL32.DLL", "MSVCRT.DLL", "WS2_32.DLL"]:
    problems.append(f"unexpected DLLs needed: {imports}")

for field in ("MajorSubsystemVersion", "MajorOSystemVersion"):
    m = re.search(rf"^{field}\s+(\d+)", dump, re.M)
    if not m or m.group(1) != "6":
        problems.append(f"{field} is {m.group(1) if m else 'missing'}, not 6 (Windows Vista)")

image = open(dll, "rb").read()
for key in ("ProductVersion", "FileVersion", "FileDescription"):
    if key.encode("utf-16-le") not in image:
        problems.append(f"no version resource: {key} missing")

deflines = [l.strip() for l in open(f"{build}/bin/relvo7link.def").read().splitlines() if l.strip()]
if not deflines or deflines[0] != "LIBRARY relvo7link.dll":
    problems.append("relvo7link.def does not start with 'LIBRARY relvo7link.dll'")
defnames = sorted(l.split()[0] for l in deflines[2:])
if deflines[1:2] != ["EXPORTS"] or defnames != sorted(declared):
    problems.append("relvo7link.def does not list exactly the header's names")

if x86:
    base = int(re.search(r"^ImageBase\s+([0-9a-f]+)", dump, re.M).group(1), 16)
    for name in sorted(functions):
        want = 4 * declared[name]
        start = base + rvas[exports[name]]
        code = run(objdump, "-d", f"--start-address={start}", f"--stop-address={start + 0x400}", dll)
        ret = re.search(r"\tret\s*(\$0x([0-9a-f]+))?", code)
        popped = int(ret.group(2), 16) if ret and ret.group(2) else 0
        if ret is None or popped != want:
            problems.append(f"{name} returns with 'ret {popped}', expected 'ret {want}' (__stdcall)")
    for lib in (f"{build}/lib/relvo7link.dll.a", f"{build}/lib/relvo7link.lib"):
        symbols = set(re.findall(r"__imp__(\w+@\d+)", run("i686-w64-mingw32-nm", lib)))
        expected = {f"{n}@{4 * declared[n]}" for n in functions}
        if not expected <= symbols:
            problems.append(f"{lib} lacks {sorted(expected - symbols)}")

if len(sys.argv) > 3:
    import os
    package = sorted(os.listdir(sys.argv[3]))
    wanted = sorted(["relvo7link.dll", "relvo7link.dll.a", "relvo7link.lib", "relvo7link.def", "relvo7link.h",
                     "README.txt"])
    if package != wanted:
        problems.append(f"{sys.argv[3]} holds {package}, expected {wanted}")

for p in problems:
    print(p)
arch = "x86, __stdcall" if x86 else "x64"
if not problems:
    print(f"relvo7link.dll ({arch}): {len(exports)} undecorated exports, needs {' '.join(imports)}, "
          "Windows 6.0 on, version resource, .def with LIBRARY")
sys.exit(1 if problems else 0)
