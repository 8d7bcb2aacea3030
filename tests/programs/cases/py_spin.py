# Loops until ^C raises KeyboardInterrupt in it. A zero sleep now and then
# gives a thread sanitizer's deferred signal handler a place to run.
import time

print("spinning", flush=True)
while True:
    for _ in range(100000):
        pass
    time.sleep(0)
