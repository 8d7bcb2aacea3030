# Loops until ^C raises KeyboardInterrupt in it.
print("spinning", flush=True)
while True:
    pass
