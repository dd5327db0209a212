# Runs a command with transparent huge pages disabled for its process:
# prctl(PR_SET_THP_DISABLE) needs no privileges and is kept across exec
# and fork, so the command and its children fault in 4 KiB pages even
# where the system gives huge pages ("always", or "madvise" to a range
# advised them). Through the C library, so that no system call number of
# one architecture is written here.
#
#   python3 no_huge_pages.py COMMAND [ARGUMENTS...]
import ctypes
import os
import sys

PR_SET_THP_DISABLE = 41

libc = ctypes.CDLL(None, use_errno=True)
if libc.prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0:
	sys.exit("no_huge_pages: prctl(PR_SET_THP_DISABLE): " + os.strerror(ctypes.get_errno()))
os.execvp(sys.argv[1], sys.argv[1:])
