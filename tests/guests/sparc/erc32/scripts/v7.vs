# The Erc32 plug-in as vorn loads it: "freq" alone on "new", the V7
# assembler refuses what V7 lacks, lists its words as nothing, and a umul
# traps 2: pc and tbr at the entry of type 2, which spins.
log-level warning
plugin-load Memory
plugin-load Erc32
MemorySpace.new name=ms0
Ram.new name=ram0 size=0x10000
memory-map memspace=ms0 object=ram0 addr=0x02000000 length=0x10000
Erc32.new name=cpu0 freq=14.5e6
connect a=cpu0.memAccess b=ms0:MemAccessIface
connect a=cpu0.memAccessL2 b=ms0:MemAccessIface
connect a=cpu0.memory b=ms0:MemoryIface
connect a=cpu0.pdcManager b=ms0:PDCIface
connect a=ms0.cpus b=cpu0:CpuIface
cpu0.memSpace = ms0
cpu0.freq
cpu0.CPUType
cpu0.pc
memory-assemble cpu=cpu0 addr=0x02000000 instr="add %g1, 1, %g1"
as cpu=cpu0 instr="umul %g1, %g2, %g3"
as cpu=cpu0 instr="flush %g1 + 0"
as cpu=cpu0 instr="ta 5"
memory-write obj=ms0 addr=0x02000004 data=0x86504002 elemsize=2
memory-assemble cpu=cpu0 addr=0x02000008 instr="stbar"
memory-assemble cpu=cpu0 addr=0x02001020 instr="ba,a 0"
memory-disassemble cpu=cpu0 pa=0x02000000 count=3
cpu0.tbr = 0x02001000
cpu0.psr = 0x000010a0
cpu0.pc = 0x02000000
step obj=cpu0 steps=3
cpu0.pc
cpu0.tbr
