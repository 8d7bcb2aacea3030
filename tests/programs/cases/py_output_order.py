# A script's lines and the commands' output, interleaved on a file or a
# pipe as they were printed.
import ctypes

vorn = ctypes.CDLL(None)
vorn.vorn_execCommand.argtypes = [ctypes.c_char_p]
print("script: first")
vorn.vorn_execCommand(b'echo "command: second"')
print("script: third")
vorn.vorn_execCommand(b'echo "command: fourth"')
print("script: fifth")
