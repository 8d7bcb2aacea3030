# Run by the call operation of sparc_execution_hooks.vorn.
echo "call hook at pc"
cpu0.pc
