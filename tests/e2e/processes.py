"""Processes started with one environment, their output in a log file each, and
every one of them ended by its own id: a test never ends a process by its name."""

import os
import re
import signal
import subprocess


class Processes:
    """Processes started with a given environment, each ended by its own id."""

    def __init__(self, env, log_dir):
        self.env = env
        self.log_dir = log_dir
        self._procs = []

    def start(self, argv, name=None, env=None, cwd=None, stdin=subprocess.DEVNULL, **popen):
        """Starts `argv`; its stdout and stderr go to <log_dir>/<name>.log."""
        name = name or os.path.basename(str(argv[0]))
        log_path = self._log_path(name)
        full_env = dict(self.env)
        full_env.update(env or {})
        with open(log_path, "ab") as log:
            proc = subprocess.Popen(
                [str(a) for a in argv],
                env=full_env,
                cwd=cwd,
                stdin=stdin,
                stdout=log,
                stderr=subprocess.STDOUT,
                start_new_session=True,  # keys typed at a terminal never reach it
                **popen,
            )
        proc.name = name
        proc.log_path = log_path
        self._procs.append(proc)
        return proc

    def stop(self, proc, timeout=5.0):
        """Ends one process: SIGTERM, then SIGKILL after `timeout` s. Returns its exit code."""
        if proc.poll() is None:
            try:
                proc.send_signal(signal.SIGTERM)
                proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(timeout=timeout)
        if proc.stdin:
            proc.stdin.close()
        if proc in self._procs:
            self._procs.remove(proc)
        return proc.returncode

    def running(self):
        """The processes still known, in the order they were started."""
        return list(self._procs)

    def stop_all(self):
        """Ends every process still known, the most recently started first."""
        for proc in reversed(list(self._procs)):
            self.stop(proc)

    def log(self, proc_or_name):
        name = getattr(proc_or_name, "name", proc_or_name)
        try:
            with open(self._log_path(name), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def _log_path(self, name):
        safe = re.sub(r"[^A-Za-z0-9_.-]", "_", name)
        return os.path.join(self.log_dir, safe + ".log")
