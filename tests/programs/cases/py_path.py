import sys
print(sys.path[-2:])
