# A GPTIMER on a clock, programmed through the memory space as target
# software does: scaler reload 9, reload 99, then load, restart, interrupt
# enable and enable at once. Every 1000 cycles timer 0 raises line 6 at the
# interrupt controller; half-way to the next underflow its counter reads 49.
plugin-load Memory
plugin-load GpTimer
plugin-load IrqMp
MemorySpace.new name=ms0
Clock.new name=clk0
GpTimer.new name=timer0
IrqMp.new name=irqmp0
object-set-timesource obj=timer0 ts=clk0
ms0.map iface=timer0:MemAccessIface addr=0x80000300 length=256
connect a=timer0.irqCtrl b=irqmp0:IrqIface
memory-write obj=ms0 addr=0x80000304 elemsize=2 length=4 data=9
memory-write obj=ms0 addr=0x80000314 elemsize=2 length=4 data=99
memory-write obj=ms0 addr=0x80000318 elemsize=2 length=4 data=0xf
run obj=clk0 cycles=3500
timer0.stats.interruptsRaised[6]
irqmp0.irqPending
timer0.counters[0]
memory-read obj=ms0 addr=0x80000310 length=4
object-print obj=timer0
