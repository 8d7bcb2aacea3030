# Instructions assembled into a small SPARC processor's RAM and listed by
# physical and virtual address; the lister remembers where it stopped.
var-init-from-environment
plugin-append-path $testPlugins
plugin-load SparcAsmCpu
SmallSparc.new name=cpu0
memory-assemble cpu=cpu0 addr=0x40000000 instr="save %o6, -96, %o6"
as cpu=cpu0 instr="add %g1, 5, %g2" count=2
as cpu=cpu0 instr="bne,a -2"
as cpu=cpu0 instr="mov %g1, %g2"
memory-disassemble cpu=cpu0 pa=0x40000000 count=5
dis cpu=cpu0 va=0x40000000 count=2
dis cpu=cpu0
dis cpu=cpu0 va=0x1000
