# Serves the test processor to one GDB client on the port given with -D.
var-init-from-environment
plugin-append-path $testPlugins
plugin-load TestCpu
TestCpu.new name=cpu0
gdb-server cpu=cpu0 port=$gdbport
quit
