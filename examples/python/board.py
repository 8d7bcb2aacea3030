# The LEON3 board built and run from Python: the board script's variable
# elf names the image, the script runs it to its end, and the command
# language reads the processor and the memory afterwards.
import ctypes

vorn = ctypes.CDLL(None)
vorn.vorn_cmdSetVariable(b"elf", b"build/tests/guests/sparc/leon3/hello.elf")
if vorn.vorn_execCommandFile(b"leon3.vorn") != 0:
    raise SystemExit("the board did not run")
print("the guest has ended; its processor stands at")
vorn.vorn_execCommand(b"cpu0.pc")
vorn.vorn_execCommand(b"memory-read obj=mem addr=0x40000000 length=16")
