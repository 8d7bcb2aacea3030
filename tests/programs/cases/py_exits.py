# Commands that end with SystemExit, and commands whose functions return
# values that are not statuses.
import sys
import vornbuiltin

def exit_zero():
    print("exit zero ran")
    sys.exit(0)

def exit_five():
    raise SystemExit(5)

vornbuiltin.addCommand("py-exit-zero", exit_zero, {})
vornbuiltin.addCommand("py-exit-five", exit_five, {})
vornbuiltin.addCommand("py-none", lambda: None, {})
vornbuiltin.addCommand("py-text", lambda: "three", {})
vornbuiltin.addCommand("py-float", lambda: 2.5, {})
