# A LEON5 publishes its assembler: instructions assembled through the
# processor into RAM are listed back by physical address.
plugin-load Memory
plugin-load Leon5
MemorySpace.new name=ms0
Ram.new name=ram0 size=0x10000
memory-map memspace=ms0 object=ram0 addr=0x40000000 length=0x10000
Leon5.new name=cpu0
connect a=cpu0.memAccessL2 b=ms0:MemAccessIface
connect a=cpu0.memory b=ms0:MemoryIface
memory-assemble cpu=cpu0 addr=0x40000000 instr="save %o6, -96, %o6"
as cpu=cpu0 instr="casa [ %g1 ] 10, %g2, %g3"
as cpu=cpu0 instr="umac %g1, %g2, %g3"
memory-disassemble cpu=cpu0 pa=0x40000000 count=3
