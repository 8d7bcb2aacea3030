# The Leon2 plug-in with its AT697 errata detector: with trap events on,
# "ta 16" is reported at its own address, "ta 15" is not; each trap table
# entry returns with "jmpl %l2, %g0; rett %l2 + 4".
log-level warning
plugin-load Memory
plugin-load Leon2
MemorySpace.new name=ms0
Ram.new name=ram0 size=0x10000
memory-map memspace=ms0 object=ram0 addr=0x40000000 length=0x10000
Leon2.new name=cpu0 at697f-errata=1
connect a=cpu0.memAccess b=ms0:MemAccessIface
connect a=cpu0.memAccessL2 b=ms0:MemAccessIface
connect a=cpu0.memory b=ms0:MemoryIface
connect a=cpu0.pdcManager b=ms0:PDCIface
connect a=ms0.cpus b=cpu0:CpuIface
cpu0.memSpace = ms0
memory-assemble cpu=cpu0 addr=0x40000000 instr="ta %g0 + 15"
as cpu=cpu0 instr="ta %g0 + 16"
as cpu=cpu0 instr="ta %g0 + 80"
as cpu=cpu0 instr="ba 0"
as cpu=cpu0 instr="or %g0, %g0, %g0"
memory-assemble cpu=cpu0 addr=0x400018f0 instr="jmpl %l2 + 0, %g0"
as cpu=cpu0 instr="rett %l2 + 4"
memory-assemble cpu=cpu0 addr=0x40001900 instr="jmpl %l2 + 0, %g0"
as cpu=cpu0 instr="rett %l2 + 4"
memory-assemble cpu=cpu0 addr=0x40001d00 instr="jmpl %l2 + 0, %g0"
as cpu=cpu0 instr="rett %l2 + 4"
cpu0.tbr = 0x40001000
cpu0.psr = 0x000010a0
cpu0.pc = 0x40000000
cpu-enable-trap-events cpu=cpu0
step obj=cpu0 steps=9
cpu0.pc
cpu0.steps
