# Raises two frames deep, after a call that succeeds.
def check(value):
    if value > 2:
        raise RuntimeError("value %d too large" % value)


check(1)
check(3)
