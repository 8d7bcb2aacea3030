# A 750 publishes its own assembler: its floating-point and classic MMU
# forms are assembled into RAM and listed back; an SPE form is refused.
plugin-load Memory
plugin-load PPC750
MemorySpace.new name=ms0
Ram.new name=ram0 size=0x10000
memory-map memspace=ms0 object=ram0 addr=0x0 length=0x10000
ppc750.new name=cpu0
connect a=cpu0.memAccessL2 b=ms0:MemAccessIface
connect a=cpu0.memory b=ms0:MemoryIface
memory-assemble cpu=cpu0 addr=0x1000 instr="fadd f1, f2, f3"
as cpu=cpu0 instr="lfd f31, 8(r3)"
as cpu=cpu0 instr="tlbia"
as cpu=cpu0 instr="mtsr r6, 5"
as cpu=cpu0 instr="efsctsi r3, r4"
memory-disassemble cpu=cpu0 pa=0x1000 count=5
