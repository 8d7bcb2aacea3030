# A GR740-type LEON4 at 250 MHz with RAM at 0, the interrupt controller at
# 0xFF904000 and a timer unit at 0xFF908000; the program in $image reads
# the processor's own registers, powers down until the timer's interrupt
# and ends in error mode. Its stored words are read back with the
# processor's state and interrupt count.
var-init-from-environment
log-level warning
plugin-load Memory
plugin-load IrqMp
plugin-load GpTimer
plugin-load Leon4
MemorySpace.new name=mem
Ram.new name=ram size=0x100000
IrqMp.new name=irqMp
GpTimer.new name=gpTimer
memory-map memspace=mem object=ram addr=0 length=0x100000
memory-map memspace=mem object=irqMp addr=0xFF904000 length=0x100
memory-map memspace=mem object=gpTimer addr=0xFF908000 length=0x100
Leon4.new name=cpu0 cputype=gr740 freq=250e6
connect a=cpu0.memAccess b=cpu0:MmuMemAccessIface
connect a=cpu0.memAccessL2 b=mem:MemAccessIface
connect a=cpu0.memory b=mem:MemoryIface
connect a=cpu0.pdcManager b=mem:PDCIface
connect a=mem.cpus b=cpu0:CpuIface
cpu0.memSpace = mem
connect a=gpTimer.irqCtrl b=irqMp:IrqIface
connect a=cpu0.irqClient b=irqMp:IrqClientIface
object-set-timesource obj=gpTimer ts=cpu0
object-set-timesource obj=irqMp ts=cpu0
hex(cpu0.pc)
hex(cpu0.resetPc)
cpu0.freq
memory-load obj=mem file=$image start-addr-var=entry
cpu0.pc = $entry
cpu0.npc = $entry + 4
run obj=cpu0
cpu0.state
hex(cpu0.errorModeTrap)
cpu0.stats.takenInterrupts
memory-read obj=mem addr=0x10010 length=48
