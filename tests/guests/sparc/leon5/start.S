! A stack below 0x4000f000, then main; "ba,a ." after it returns.
	.text
	.global _start
_start:
	set	0x4000f000, %sp
	mov	0, %fp
	call	main
	 nop
done:
	ba,a	done
	.section .note.GNU-stack,"",@progbits
