# Registers a command and runs a command line that calls it, through the
# support library's plug-in interface reached with ctypes.
import ctypes
import vornbuiltin

def greet(*args, **kw):
    print("greet called with", args, kw)
    return 0

print("addCommand:", vornbuiltin.addCommand("py-greet", greet, {}))
vorn = ctypes.CDLL(None)
vorn.vorn_execCommand.argtypes = [ctypes.c_char_p]
print("status:", vorn.vorn_execCommand(b"py-greet"))
