# A command with options made from Python through the plug-in interface:
# it reads its arguments, returns a status and raises an error.
import ctypes

vorn = ctypes.CDLL(None)
vorn.vorn_createCmd.restype = ctypes.c_void_p
vorn.vorn_cmdAddOption.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                   ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p]
vorn.vorn_cmdGetOptionAsString.restype = ctypes.c_char_p
vorn.vorn_cmdGetOptionAsString.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
vorn.vorn_cmdGetOptionAsInteger.restype = ctypes.c_int64
vorn.vorn_cmdGetOptionAsInteger.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
vorn.vorn_cmdGetInterpreter.restype = ctypes.c_void_p
vorn.vorn_cmdGetInterpreter.argtypes = [ctypes.c_void_p]
vorn.vorn_raiseCmdError.argtypes = [ctypes.c_void_p, ctypes.c_char_p]

STRING, INTEGER = 0, 3

@ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)
def greet(ctx):
    who = vorn.vorn_cmdGetOptionAsString(ctx, b"who").decode()
    times = vorn.vorn_cmdGetOptionAsInteger(ctx, b"times")
    if who == "nobody":
        return vorn.vorn_raiseCmdError(vorn.vorn_cmdGetInterpreter(ctx), b"no one to greet")
    print(("hello %s " % who) * times)
    return 0

cmd = vorn.vorn_createCmd(b"py-greet", greet, b"greet someone", None)
vorn.vorn_cmdAddOption(cmd, b"who", STRING, 1, b"whom to greet", None)
vorn.vorn_cmdAddOption(cmd, b"times", INTEGER, 0, b"how often", None)
