"""Runs vorn on a board in a scratch directory and compares the machine
states that snapshots hold, for the board snapshot tests."""
import json
import os
import subprocess

# Read as host addresses or as a cache of the next stop that a run sets
# anew, or the plug-ins, which stay loaded whatever is restored: no state
# of the machine.
HOST_VALUES = {"i_pc", "i_npc", "nextEvent", "plugins"}


def _command(binary, args):
    return [binary, "--no-color", "--log-stderr"] + args + ["-i"]


def vorn(binary, args, commands, cwd):
    """vorn on the board arguments, then the commands at its prompt, where
    a failed command is reported and the next one runs."""
    return subprocess.run(
        _command(binary, args), input=commands, cwd=cwd, capture_output=True,
        text=True, timeout=600, env=dict(os.environ, HOME=cwd))


def vorn_session(binary, args, cwd):
    """vorn on the board arguments, reading its commands from the pipe
    stdin as they are written and logging to the pipe stderr."""
    return subprocess.Popen(
        _command(binary, args), stdin=subprocess.PIPE,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE, cwd=cwd, text=True, bufsize=1,
        env=dict(os.environ, HOME=cwd))


def board_arguments(extra):
    """The run command ("run obj=RUNNABLE " where an obj= argument names
    the runnable) and the -D definitions among the script's extra
    arguments."""
    run = "run " + "".join(a + " " for a in extra if a.startswith("obj="))
    return run, [a for a in extra if not a.startswith("obj=")]


def errors(stderr):
    """The error lines of the commands, without those of the start-up."""
    return [line for line in stderr.splitlines()
            if " error: " in " " + line and "config.yaml" not in line]


def side_files(cwd, snapshot):
    return sorted(f[len(snapshot):] for f in os.listdir(cwd)
                  if f.startswith(snapshot + "."))


def _text(cwd, snapshot):
    """The snapshot's text with its own name, which names its side files,
    made the same for every snapshot."""
    with open(os.path.join(cwd, snapshot)) as f:
        return f.read().replace(snapshot, "SNAPSHOT")


def _differences(a, b, path, out):
    if path.rsplit("/", 1)[-1] in HOST_VALUES:
        return
    if type(a) is not type(b):
        out.append(f"{path}: {a!r:.60} != {b!r:.60}")
    elif isinstance(a, dict):
        for key in sorted(set(a) | set(b)):
            # The classes of plug-ins stay loaded whatever is restored.
            entry = a.get(key, b.get(key))
            if path == "/objects" and entry["className"].startswith("@"):
                continue
            if key not in a or key not in b:
                out.append(f"{path}/{key}: only in one")
            else:
                _differences(a[key], b[key], f"{path}/{key}", out)
    elif isinstance(a, list) and len(a) == len(b):
        for i, (x, y) in enumerate(zip(a, b)):
            _differences(x, y, f"{path}[{i}]", out)
    elif a != b:
        out.append(f"{path}: {a!r:.60} != {b!r:.60}")


def differences(cwd, expected, got):
    """Where the machine saved in the snapshot got differs from the one in
    expected: objects, properties, model data and side files."""
    out = []
    want, have = _text(cwd, expected), _text(cwd, got)
    # The same text is the same machine; only texts that differ are read
    # and compared value by value.
    if want != have:
        _differences(json.loads(want), json.loads(have), "", out)
    for side in side_files(cwd, expected):
        if not _same_bytes(os.path.join(cwd, expected + side),
                           os.path.join(cwd, got + side)):
            out.append(f"side file {side} differs")
    return out


# The expected side files by name and version: many saves are compared
# with the same one.
_expected_bytes = {}


def _same_bytes(expected, got):
    """Whether the file got holds the bytes of the file expected."""
    status = os.stat(expected)
    key = (expected, status.st_ino, status.st_mtime_ns, status.st_size)
    data = _expected_bytes.get(key)
    if data is None:
        with open(expected, "rb") as f:
            data = _expected_bytes[key] = f.read()
    try:
        with open(got, "rb") as f:
            return os.fstat(f.fileno()).st_size == len(data) and \
                f.read() == data
    except FileNotFoundError:
        return False
