# A SystemExit without a code is a success: the next item runs.
print("exiting with none")
raise SystemExit
