# The internally numbered interrupt commands take 1 to 31: 31 is raised,
# 32 is refused with the number named and the script stops there.
plugin-load Leon2SoC
Leon2SoC.new name=leon2
leon2.raiseInternalIrq irq=31
leon2.irqpend
leon2.raiseInternalIrq irq=32
leon2.irqpend
