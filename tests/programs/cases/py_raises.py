# A command whose function returns a status, and one that raises.
import vornbuiltin

def three():
    print("three ran")
    return 3

def fails():
    raise ValueError("out of range")

vornbuiltin.addCommand("py-zero", lambda: print("zero ran"), {})
vornbuiltin.addCommand("py-three", three, {})
vornbuiltin.addCommand("py-fails", fails, {})
