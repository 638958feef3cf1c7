#!/usr/bin/env python3
"""Nivostat's restart script ("kicker").

    reboot_nivo.py EXECUTABLE [ARG...]

Nivostat starts this script as its child when the kicker setting is on. The script watches the
program's process (its parent at start; NIVO_WATCH_PID names another process instead) about
once a second. When that process has ended while the script still runs - the watchdog ended a
hung program, or it crashed - the script starts EXECUTABLE with the same arguments again,
detached in a session of its own, and exits: the new program starts its own script.

A normal quit terminates the script first (SIGTERM), so it exits at once and nothing restarts.
"""

import os
import signal
import subprocess
import sys
import time

POLL_SECONDS = 1.0


def say(text):
    # The program that read our output may be gone: never let a closed pipe end the script.
    try:
        sys.stderr.write("reboot_nivo: %s\n" % text)
        sys.stderr.flush()
    except (OSError, ValueError):
        pass


def start_time(pid):
    """The process's start time in clock ticks since boot, or None when it is not running.

    Comparing it tells a new process that reuses the number from the one we watch; a zombie
    (ended, not yet collected by its parent) counts as ended."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except FileNotFoundError:
        return None
    except OSError:
        return _exists(pid)
    fields = stat[stat.rfind(b")") + 2:].split()  # the name in brackets may hold blanks
    if not fields or fields[0] in (b"Z", b"X"):
        return None
    return int(fields[19])


def _exists(pid):
    # Without /proc: the kernel's answer for the number alone.
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return None
    except PermissionError:
        pass
    return 0


class Watch:
    def __init__(self):
        override = os.environ.get("NIVO_WATCH_PID", "").strip()
        self.parent = not override
        self.pid = int(override) if override else os.getppid()
        self.started = start_time(self.pid)

    def ended(self):
        if self.started is None:
            return True
        if self.parent and os.getppid() != self.pid:  # orphaned: our parent has gone
            return True
        return start_time(self.pid) != self.started


def restart(argv):
    try:
        # Standard output and error stay those the program had (a terminal, a service
        # manager's journal), so that the restarted program's log goes where the first one's went.
        subprocess.Popen(argv, stdin=subprocess.DEVNULL, start_new_session=True, close_fds=True)
    except OSError as error:
        say("cannot start %s: %s" % (argv[0], error))
        return 1
    return 0


def main():
    if len(sys.argv) < 2:
        say("usage: reboot_nivo.py EXECUTABLE [ARG...]")
        return 2
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)
    try:
        watch = Watch()
    except ValueError:
        say("NIVO_WATCH_PID is not a process number")
        return 2
    # Handlers go in only now, once the process to watch is known.
    signal.signal(signal.SIGTERM, lambda signum, frame: os._exit(0))
    signal.signal(signal.SIGINT, lambda signum, frame: os._exit(0))

    while not watch.ended():
        time.sleep(POLL_SECONDS)
    say("the program has ended; starting %s again" % sys.argv[1])
    return restart(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
