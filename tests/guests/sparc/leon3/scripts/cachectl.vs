# A LEON3 with a split generic cache behind "iCache" and "dCache" (4 ways
# of 128 lines of 32 bytes; 2 ways of 256 lines of 16 bytes), whose
# controller references lead back to the processor; the program drives
# the caches through space 2 and its stored words are read back with the
# caches' states.
var-init-from-environment
log-level warning
plugin-load Memory
plugin-load Leon3
MemorySpace.new name=ms0
Ram.new name=ram0 size=0x20000
memory-map memspace=ms0 object=ram0 addr=0x40000000 length=0x20000
Leon3.new name=cpu0
connect a=cpu0.memAccess b=cpu0:MmuMemAccessIface
connect a=cpu0.memAccessL2 b=ms0:MemAccessIface
connect a=cpu0.memory b=ms0:MemoryIface
connect a=cpu0.pdcManager b=ms0:PDCIface
connect a=ms0.cpus b=cpu0:CpuIface
cpu0.memSpace = ms0
GenericCache.new name=cache0 separate=1 instrSize=0x4000 instrWays=4 instrLineSize=32 dataSize=0x2000 dataWays=2 dataLineSize=16
cache0.instr.replacementPolicy = 1
cache0.data.replacementPolicy = 3
connect a=cpu0.iCache b=cache0:ICacheIface
connect a=cpu0.dCache b=cache0:DCacheIface
connect a=cache0.icacheCtrl b=cpu0:ICacheCtrlIface
connect a=cache0.dcacheCtrl b=cpu0:DCacheCtrlIface
hex(cpu0.extraRegs[1])
hex(cpu0.extraRegs[2])
memory-load obj=ms0 file=$image start-addr-var=entry
cpu0.pc = $entry
cpu0.npc = $entry + 4
run obj=cpu0
cpu0.state
memory-read obj=ms0 addr=0x40010000 length=16
cache0.instr.status
cache0.data.status
