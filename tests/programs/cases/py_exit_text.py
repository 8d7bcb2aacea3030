# A SystemExit with a text prints it and gives status 1.
import sys
sys.exit("leaving early")
