#!/usr/bin/env python3
"""A restore that fails leaves the running board exactly as it was.

  restore_refusals.py VORN SYSCONFIG GUESTS BOARD GUEST SAVE RUN OTHER
                      [-D x=y]... [obj=RUNNABLE]

The board boots the guest and is saved after SAVE simulated seconds; a
second vorn runs the guest SAVE + RUN seconds and saves its machine (the
state before); vorns booted and run the same way restore, in turn,
damaged copies of the first snapshot, in full and in place: truncated,
with a property or the model data of an object of its own of the wrong
kind or with too few elements, an object of a class that does not exist,
an object the board lacks, a side file missing or cut short, RAM of
another size, the snapshot of the board OTHER. Each restore must be
refused with an error that says why, and the machine saved after it must
be the one before; or, where the restore is taken (a full one of another
board or of other sizes), the snapshot's own.
"""
import json
import os
import shutil
import sys
import tempfile
import threading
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


# The damaged snapshots whose full restore is taken.
ALONE = ("other-board", "ram-size")


class Session:
    """One vorn on the board, run to the time of the machine before and
    then given commands in turn; what each wrote to the log is told apart
    by a line logged after it."""

    def __init__(self, vorn, boot, start, work):
        self.restores = 0
        self.process = state.vorn_session(vorn, boot, work)
        # The start's log lines belong to every command's.
        ended, self.start = self._send(start, "start")
        self.ended = ended

    def command(self, text):
        """Whether vorn ended before the text was done, and the log of the
        start and of the text."""
        self.restores += 1
        if self.ended:
            return True, self.start
        ended, log = self._send(text, str(self.restores))
        self.ended = ended
        return ended, self.start + log

    def _send(self, text, mark):
        token = f"restore-refusals-mark-{mark}"
        lines = []
        try:
            self.process.stdin.write(f"{text}log-warn {token}\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            return True, ""
        for line in self.process.stderr:
            if token in line.split():
                return False, "".join(lines)
            lines.append(line)
        return True, "".join(lines)

    def returncode(self):
        return self.process.poll()

    def end(self):
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        self.process.stderr.read()
        self.process.wait(timeout=600)
        return None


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

    # The restores run in turn in one vorn, each from the machine that the
    # one before left, which its check found to be the machine before; a
    # vorn whose restore was taken or changed the machine ends, and the next
    # restore runs in a fresh one, as do those that may be taken (a full one
    # of another board or of other sizes).
    pending = list(reversed(attempts))
    taking = threading.Lock()

    def next_attempt():
        with taking:
            return pending.pop() if pending else None

    def worker(number):
        failures = []
        work = os.path.join(cwd, f"session{number}")
        os.mkdir(work)
        for f in os.listdir(cwd):
            if f.startswith(("bad", "before.json")):
                os.link(os.path.join(cwd, f), os.path.join(work, f))
        session = None
        try:
            while (job := next_attempt()) is not None:
                if session and job[0] in ALONE:
                    session = session.end()
                if not session:
                    session = Session(vorn, boot, f"{run}time={run_for}\n",
                                      work)
                found, refused = judge(job, session, work)
                failures += found
                if found or not refused or job[0] in ALONE:
                    session = session.end()
        finally:
            if session:
                session.end()
            shutil.rmtree(work, ignore_errors=True)
        return failures

    def judge(job, session, work):
        """The failures of one attempt and whether it was refused."""
        name, snapshot, how = job
        tag = f"{name}{how}"
        after = f"after{session.restores}.json"
        ended, stderr = session.command(f"restore file={snapshot}{how}\n"
                                        f"save file={after}\n")
        try:
            if ended or after not in os.listdir(work):
                return [f"{tag}: vorn ended: {session.returncode()} "
                        f"{stderr[-400:]}"], False
            errs = state.errors(stderr)
            if not errs:
                diff = state.differences(work, snapshot, after)
                return ([f"{tag}: restored in part: " + "; ".join(diff[:6])]
                        if diff else []), False
            diff = state.differences(work, "before.json", after)
            if diff:
                return [f"{tag}: refused ({' | '.join(errs)}) and changed: " +
                        "; ".join(diff[:6])], True
            return [], True
        finally:
            # Each save holds the whole machine, its memories included.
            for f in os.listdir(work):
                if f.startswith(after):
                    os.unlink(os.path.join(work, f))

    with ThreadPoolExecutor(3) as pool:
        failures = [f for found in pool.map(worker, range(3)) for f in found]
    for failure in failures:
        print(f"FAILED: {board}: {failure}")
    print(f"{len(attempts)} restores of damaged snapshots")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
