# Commands that fail when a script runs them through the plug-in interface:
# each says why on the error stream, as it would in a command file.
import ctypes
import vornbuiltin

def text_result():
    return "text"

vornbuiltin.addCommand("py-text", text_result, {})
vorn = ctypes.CDLL(None)
vorn.vorn_execCommand.argtypes = [ctypes.c_char_p]
print("text:", vorn.vorn_execCommand(b"py-text"), flush=True)
print("raise:", vorn.vorn_execCommand(b'raise "no board here"'), flush=True)
