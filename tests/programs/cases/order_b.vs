# Prints its mark, so that a test sees when it ran.
hex(11)
