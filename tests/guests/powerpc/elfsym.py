"""The address and size of a symbol in a 32-bit ELF file, read from its
symbol table (either byte order)."""
import struct


def symbol(path, name):
    """(address, size) of the symbol `name`; raises KeyError without it."""
    data = open(path, "rb").read()
    if data[:4] != b"\x7fELF" or data[4] != 1:
        raise ValueError("%s is not a 32-bit ELF file" % path)
    end = ">" if data[5] == 2 else "<"
    shoff, = struct.unpack_from(end + "I", data, 32)
    shentsize, shnum = struct.unpack_from(end + "HH", data, 46)
    sections = [struct.unpack_from(end + "10I", data, shoff + i * shentsize)
                for i in range(shnum)]
    for sh in sections:
        if sh[1] != 2:  # SHT_SYMTAB
            continue
        strtab = sections[sh[6]]
        for off in range(sh[4], sh[4] + sh[5], 16):
            st_name, value, size = struct.unpack_from(end + "III", data, off)
            start = strtab[4] + st_name
            if data[start:data.index(b"\0", start)] == name.encode():
                return value, size
    raise KeyError("%s has no symbol %s" % (path, name))
