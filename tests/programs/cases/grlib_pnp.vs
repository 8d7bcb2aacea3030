# An APB bus of GRLIB devices as target software scans it: the bridge at
# the end of the APB window lists the interrupt controller as slave 2 with
# its address, the plug-and-play area reads big-endian, and the controller's
# class command raises a line or refuses a number outside 1 to 31.
plugin-load Memory
plugin-load ApbCtrl
plugin-load IrqMp
MemorySpace.new name=ms0
ApbCtrl.new name=apbctrl0
IrqMp.new name=irqmp0
ms0.map iface=apbctrl0:MemAccessIface addr=0x800FF000 length=4096
ms0.map iface=irqmp0:MemAccessIface addr=0x80000200 length=256
connect a=apbctrl0.slaves[2] b=irqmp0:ApbIface
memory-read obj=ms0 addr=0x800FF010 length=8
apbctrl0.pnp.bar
object-print obj=apbctrl0
irqmp0.raiseExternalIrq irq=5
irqmp0.irqPending
irqmp0.raiseExternalIrq irq=32
echo not reached
