# A processor of the test plug-in stepped, run and traced; its log line per
# call shows how long steps and runs are cut into chunks. A snapshot saved
# to the fresh home directory restores by re-creating the processor with
# its step count. quit ends the program before the last line.
var-init-from-environment
plugin-append-path $testPlugins
plugin-load TestCpu
TestCpu.new name=cpu0
cpu0.log = 1

step obj=cpu0 steps=25000000
run obj=cpu0 cycles=0
trace obj=cpu0 steps=3
echo a b

save file=$HOME/s.json
cpu0.steps = 0
restore file=$HOME/s.json
cpu0.steps

help run
quit
echo not reached
