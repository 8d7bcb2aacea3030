# A LEON5 runs the sum of 1 to 1000 from RAM: after the 4006 steps up to
# its final "ba,a ." the result word holds 500500 (0x7a314); further steps
# are skipped as idle.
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
step obj=cpu0 steps=4006
memory-read obj=ms0 addr=0x40010000 length=4
cpu0.steps
cpu0.idleSteps
cpu0.pc
step obj=cpu0 steps=1000
cpu0.steps
cpu0.idleSteps
cpu0.pc
