# The calls program stops at the trap break in inner; the stack trace lists
# inner, then the calls from middle, outer, main and _start, from the
# register windows.
var-init-from-environment
log-level warning
plugin-load Memory
plugin-load Leon5
MemorySpace.new name=ms0
Ram.new name=ram0 size=0x20000
memory-map memspace=ms0 object=ram0 addr=0x40000000 length=0x20000
Leon5.new name=cpu0
connect a=cpu0.memAccessL2 b=ms0:MemAccessIface
connect a=cpu0.memory b=ms0:MemoryIface
connect a=cpu0.pdcManager b=ms0:PDCIface
connect a=ms0.cpus b=cpu0:CpuIface
cpu0.memSpace = ms0
memory-load obj=ms0 file=$image start-addr-var=entry
cpu0.pc = $entry
cpu0.enableTraps
cpu0.break-on-trap trap="trap_instruction"
step obj=cpu0 steps=1000
cpu0.pc
cpu0.stacktrace
