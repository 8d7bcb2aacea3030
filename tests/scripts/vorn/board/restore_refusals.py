#!/usr/bin/env python3
"""A restore that fails leaves the running board exactly as it was.

  restore_refusals.py VORN SYSCONFIG GUESTS BOARD GUEST SAVE RUN OTHER
                      [-D x=y]... [obj=RUNNABLE]

The board boots the guest and is saved after SAVE simulated seconds; a
second vorn runs the guest SAVE + RUN seconds, saves its machine (the
state before) and restores a damaged copy of the first snapshot, in full
and in place: truncated, with a property or the model data of an object
of its own of the wrong kind or with too few elements, an object of a
class that does not exist, an object the board lacks, a side file missing
or cut short, RAM of another size, the snapshot of the board OTHER. Each
restore must be refused with an error that says why, and the machine saved
after it must be the one before; or, where the restore is taken (a full
one of another board or of other sizes), the snapshot's own.
"""
import json
import os
import shutil
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import snapshot_state as state  # noqa: E402

# The objects whose sections are damaged: the processors, the memory and
# the devices with model data of their own.
def damaged_objects(doc):
    objects = doc["objects"]
    chosen = []
    for name, entry in objects.items():
        if name.startswith("@") or entry["className"].startswith("@"):
            continue
        props = entry.get("properties") or {}
        if "pc" in props or isinstance(entry.get("extra"), dict) or \
                "size" in props:
            chosen.append(name)
    return chosen


def dump(doc):
    # Not indented: only then does json use its C encoder, many times
    # faster on a snapshot of hundreds of kilobytes.
    return json.dumps(doc)


def damage(text, name, where, key, how):
    doc = json.loads(text)
    node = doc["objects"][name][where]
    if how == "kind":
        node[key]["data"] = [["not a value"]]
    elif how == "short":
        node[key]["data"] = node[key]["data"][:-1] or None
    return dump(doc)


def cases(text, other):
    doc = json.loads(text)
    out = {f"truncated{int(cut * 1000)}": text[:int(len(text) * cut)]
           for cut in (0.3, 0.999)}
    for name in damaged_objects(doc):
        entry = doc["objects"][name]
        props = [p for p, node in (entry.get("properties") or {}).items()
                 if node.get("data") and node["type"] not in
                 ("iface", "ifaceDynArr", "string", "object")]
        for prop in props[:1] + props[-1:]:
            for how in ("kind", "short"):
                out[f"{name}-{prop}-{how}"] = damage(text, name, "properties",
                                                     prop, how)
        extra = entry.get("extra")
        if isinstance(extra, dict) and extra:
            key = sorted(extra)[0]
            out[f"{name}-extra-{key}-kind"] = damage(text, name, "extra", key,
                                                     "kind")
        unknown = json.loads(text)
        unknown["objects"][name]["className"] = "NoSuchClass"
        out[f"{name}-class"] = dump(unknown)
    ghost = json.loads(text)
    ghost["objects"]["ghost"] = ghost["objects"][damaged_objects(doc)[0]]
    out["ghost"] = dump(ghost)
    out["other-board"] = other
    return out


def main():
    vorn, sysconfig, guests, board, guest, save_at, run_for, other = \
        sys.argv[1:9]
    extra = sys.argv[9:]
    run, defines = state.board_arguments(extra)
    script = os.path.join(sysconfig, board + ".vorn")
    start = ["-D", f"elf={os.path.join(guests, guest)}", "-D",
             f"time={save_at}", script]
    boot = defines + start
    cwd = tempfile.mkdtemp(prefix="vorn-restore-refusals-")
    try:
        return check(vorn, cwd, board, boot, run, run_for,
                     os.path.join(sysconfig, other + ".vorn"),
                     defines + ["-D", "ramsize=0x2000000"] + start)
    finally:
        shutil.rmtree(cwd)


def check(vorn, cwd, board, boot, run, run_for, other_script, bigger_ram):
    made = state.vorn(vorn, boot, "save file=good.json\n", cwd)
    other = state.vorn(vorn, [other_script], "save file=other.json\n", cwd)
    bigger = state.vorn(vorn, bigger_ram, "save file=ram.json\n", cwd)
    before = state.vorn(vorn, boot, f"{run}time={run_for}\n"
                        "save file=before.json\n", cwd)
    for done in (made, other, bigger, before):
        if state.errors(done.stderr):
            print("FAILED: a snapshot is not saved:", done.stderr)
            return 1
    with open(os.path.join(cwd, "good.json")) as f:
        text = f.read()
    with open(os.path.join(cwd, "other.json")) as f:
        other_text = f.read().replace("other.json", "good.json")
    damaged = cases(text, other_text)
    damaged["ram-size"] = None
    sides = state.side_files(cwd, "good.json")
    for side in sides:
        damaged[f"side{side}-gone"] = text
        damaged[f"side{side}-short"] = text
    attempts = []
    for number, (name, content) in enumerate(damaged.items()):
        snapshot = f"bad{number}.json"
        source = "ram.json" if name == "ram-size" else "good.json"
        if content is None:
            with open(os.path.join(cwd, source)) as f:
                content = f.read()
        with open(os.path.join(cwd, snapshot), "w") as f:
            f.write(content.replace(source, snapshot))
        origin = "other.json" if name == "other-board" else source
        for side in state.side_files(cwd, origin):
            target = os.path.join(cwd, snapshot + side)
            if name == f"side{side}-gone":
                continue
            if name == f"side{side}-short":
                with open(os.path.join(cwd, origin + side), "rb") as f:
                    data = f.read()
                with open(target, "wb") as f:
                    f.write(data[:len(data) // 2])
            else:
                os.link(os.path.join(cwd, origin + side), target)
        for how in ("", " inplace=1"):
            attempts.append((name, snapshot, how))

    def attempt(job):
        # Each attempt saves the whole machine once more, its memories
        # included: its directory goes as soon as it is judged.
        work = os.path.join(cwd, "".join(c for c in job[0] + job[2]
                                         if c.isalnum() or c in "-_."))
        try:
            return judge(job, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def judge(job, work):
        name, snapshot, how = job
        tag = f"{name}{how}"
        os.mkdir(work)
        for f in os.listdir(cwd):
            if f.startswith((snapshot, "before.json")):
                os.link(os.path.join(cwd, f), os.path.join(work, f))
        done = state.vorn(vorn, boot, f"{run}time={run_for}\n"
                          f"restore file={snapshot}{how}\n"
                          "save file=after.json\n", work)
        if "after.json" not in os.listdir(work):
            return [f"{tag}: vorn ended: {done.returncode} {done.stderr[-400:]}"]
        errs = state.errors(done.stderr)
        if not errs:
            diff = state.differences(work, snapshot, "after.json")
            return [f"{tag}: restored in part: " + "; ".join(diff[:6])] \
                if diff else []
        diff = state.differences(work, "before.json", "after.json")
        if diff:
            return [f"{tag}: refused ({' | '.join(errs)}) and changed: " +
                    "; ".join(diff[:6])]
        return []

    with ThreadPoolExecutor(3) as pool:
        failures = [f for found in pool.map(attempt, attempts) for f in found]
    for failure in failures:
        print(f"FAILED: {board}: {failure}")
    print(f"{len(attempts)} restores of damaged snapshots")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
