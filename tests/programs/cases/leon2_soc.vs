# The LEON2 register block on a clock, programmed through the memory space:
# timer 1 with prescaler reload 9 and counter 9 underflows after 100 cycles
# and then reloads 4 every 50 cycles; interrupt 8 is pending, the counter
# reads 2 (20 cycles left of 50). A read of an invalid offset is reported.
# External line 8 raises internal interrupt 15 under COLE; under LEON2,
# which has eight external lines, the command is refused and the script
# stops there.
plugin-load Memory
plugin-load Leon2SoC
MemorySpace.new name=ms0
Clock.new name=clk0
Leon2SoC.new name=leon2
object-set-timesource obj=leon2 ts=clk0
ms0.map iface=leon2:MemAccessIface addr=0x80000000 length=0x2000
memory-write obj=ms0 addr=0x80000064 elemsize=2 length=4 data=9
memory-write obj=ms0 addr=0x80000040 elemsize=2 length=4 data=9
memory-write obj=ms0 addr=0x80000044 elemsize=2 length=4 data=4
memory-write obj=ms0 addr=0x80000048 elemsize=2 length=4 data=3
run obj=clk0 cycles=230
leon2.irqpend
memory-read obj=ms0 addr=0x80000040 length=4
memory-read obj=ms0 addr=0x800000e0 length=4
leon2.behaviour = 1
leon2.raiseExternalIrq irq=8
leon2.irqpend
leon2.behaviour = 0
leon2.raiseExternalIrq irq=8
leon2.irqpend
