# Two LEON5 processors on one memory space: the first runs after creation
# in supervisor mode with traps off and the LEON5 identity in the PSR; the
# second (cpuid 2) waits idling and powered off, its id in %asr17.
plugin-load Memory
plugin-load Leon5
MemorySpace.new name=ms0
Leon5.new name=cpu0
Leon5.new name=cpu1 cpuid=2 freq=80000000
connect a=cpu0.memAccessL2 b=ms0:MemAccessIface
connect a=cpu1.memAccessL2 b=ms0:MemAccessIface
cpu0.psr
cpu0.pc
cpu0.state
cpu1.asr[17]
cpu1.state
cpu1.powerState
cpu1.freq
