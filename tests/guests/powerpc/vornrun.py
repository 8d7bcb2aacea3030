"""Running vorn on a PowerPC guest from a scratch directory, and the text a
memory-read dump of the guest's output buffer holds."""
import os, re, subprocess


DUMP_LINE = re.compile(r"^[0-9a-f]{9}: ((?: [0-9a-f]{2,8})+) : ")


def text_of(dump):
    """The bytes of a memory-read dump, up to the first NUL."""
    data = bytearray()
    for line in dump.splitlines():
        found = DUMP_LINE.match(line)
        if found:
            data += bytes.fromhex(found.group(1).replace(" ", ""))
    return bytes(data).split(b"\0", 1)[0]


def missing(vorn, plugin, board):
    """What of the processor's plug-in (libPLUGIN.so beside vorn) and the
    board script is not built, or None."""
    plugin = os.path.join(os.path.dirname(vorn), "..", "lib",
                          "lib%s.so" % plugin)
    for needed in (plugin, board):
        if not os.path.exists(needed):
            return needed
    return None


def run_vorn(vorn, variables, scripts, cwd):
    """The completed vorn process for the scripts, with the variables as
    -D definitions, a HOME of its own and no VORN_ settings."""
    home = os.path.join(cwd, "home")
    os.makedirs(home, exist_ok=True)
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORN_")}
    env["HOME"] = home
    args = [vorn, "--no-color", "--log-stderr"]
    for name, value in variables:
        args += ["-D", "%s=%s" % (name, value)]
    return subprocess.run(args + scripts, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, env=env, cwd=cwd,
                          timeout=100)
