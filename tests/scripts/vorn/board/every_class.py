#!/usr/bin/env python3
"""One object of every class, connected and restored, is the saved one.

  every_class.py VORN

Every plug-in beside vorn is loaded and one object of every class that can
be made without arguments is made, together (a machine component makes its
whole board, with small memories); each reference whose class declares its interface type is
connected to the first other object that offers one of that type (a
memory space first). The
system is saved, restored in full and saved again, restored in place from
the first file and saved again: each of the two must hold exactly what the
first does (objects, properties, model data, side files), so that no class
keeps state that a restore leaves out or rebuilds otherwise.
"""
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import snapshot_state as state  # noqa: E402

# Made only with arguments (a file, a format, a time source, a memory), or
# showing a window of the host's.
NOT_MADE = {"Component", "ConsoleUI", "ConsoleXTerm", "GdbServer",
            "MilStd1553BusLogger", "PcapLogger", "SpwPCAP", "Smp2Sim",
            "SmpSim"}


def plugins(vorn):
    lib = os.path.join(os.path.dirname(os.path.abspath(vorn)), "..", "lib")
    names = sorted(f[len("libVORN"):-len(".so")] for f in os.listdir(lib)
                   if f.startswith("libVORN") and f.endswith(".so"))
    return "".join(f"plugin-load {name}\n" for name in names)


def classes(vorn, loads, cwd):
    """The classes, each with its interfaces ({name: type}) and the
    references whose type it declares ({property: type})."""
    listed = state.vorn(vorn, [], loads + "class-list\n", cwd).stdout
    names = [line.split()[0] for line in listed.splitlines()
             if re.match(r"  [A-Za-z]", line)]
    info = state.vorn(vorn, [], loads + "".join(
        f"echo \"class {name}\"\nclass-info class={name}\n"
        for name in names), cwd).stdout
    found, current, section = {}, None, None
    for line in info.splitlines():
        if line.startswith("class "):
            current = found.setdefault(line.split()[1], ({}, {}))
        elif current is not None and not line.startswith("\t"):
            section = line.strip()
        elif current is not None:
            parts = [p.strip() for p in line.split(" : ")]
            if section == "Interfaces:" and len(parts) >= 2:
                current[0][parts[0]] = parts[1]
            elif section == "Properties:" and len(parts) >= 2:
                kind = re.match(r"<<interface-ref>>/(.+)$", parts[1])
                if kind and kind.group(1) != "<unknown>":
                    current[1][parts[0]] = kind.group(1)
    return found


def main():
    vorn = sys.argv[1]
    cwd = tempfile.mkdtemp(prefix="vorn-every-class-")
    try:
        loads = plugins(vorn)
        found = classes(vorn, loads, cwd)
        made = {f"x{i}": name for i, name in enumerate(sorted(found))
                if name not in NOT_MADE}
        # A machine component's board with memories of 1 MiB, not of its
        # default hundreds.
        commands = loads + "".join(
            f"{name}.new name={obj}" +
            (" ramsize=0x100000 romsize=0x100000\n"
             if name.endswith("-component") else "\n")
            for obj, name in made.items())
        # Memory references go to a memory space, which processors need.
        targets = sorted(made.items(), key=lambda m: m[1] != "MemorySpace")
        for obj, name in made.items():
            for prop, kind in sorted(found[name][1].items()):
                target = next(((other, iface)
                               for other, oname in targets
                               if other != obj
                               for iface, itype in found[oname][0].items()
                               if itype == kind), None)
                if target:
                    commands += (f"connect a={obj}.{prop} "
                                 f"b={target[0]}:{target[1]}\n")
        commands += ("save file=made.json\nrestore file=made.json\n"
                     "save file=full.json\nrestore file=made.json inplace=1\n"
                     "save file=inplace.json\n")
        done = state.vorn(vorn, [], commands, cwd)
        failures = state.errors(done.stderr)
        if done.returncode != 0:
            failures.append(f"vorn exited with {done.returncode}")
        saved = os.path.join(cwd, "made.json")
        if not os.path.exists(saved):
            failures.append("nothing was saved")
        else:
            with open(saved) as f:
                text = f.read()
            failures += [f"{obj} ({name}) was not made" for obj, name in
                         made.items() if f'"{obj}":' not in text]
            for how in ("full", "inplace"):
                failures += [f"{how}: {d}" for d in
                             state.differences(cwd, "made.json",
                                               how + ".json")[:20]]
    finally:
        shutil.rmtree(cwd)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
