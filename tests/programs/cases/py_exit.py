# sys.exit ends this script with its code as the status; vorn itself goes on
# to report it like any failing script.
import sys
print("before exit")
sys.exit(3)
print("not reached")
