# The sum program stopped by a breakpoint on its final store, then by a
# write watchpoint on its result word when it runs again.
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
# A breakpoint on the store stops the run before it, with the loop done.
breakpoint-set obj=ms0 addr=0x40000024
step obj=cpu0 steps=10000
cpu0.steps
cpu0.pc
memory-read obj=ms0 addr=0x40010000 length=4
breakpoint-delete obj=ms0 addr=0x40000024
step obj=cpu0 steps=1
cpu0.steps
memory-read obj=ms0 addr=0x40010000 length=4
# Again from the start with a write watchpoint on the result.
watchpoint-set obj=ms0 addr=0x40010000 len=4
cpu0.pc = $entry
step obj=cpu0 steps=10000
cpu0.steps
cpu0.pc
