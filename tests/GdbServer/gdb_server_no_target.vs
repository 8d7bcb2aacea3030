# gdb-server with no target and none of the fallback objects.
gdb-server
