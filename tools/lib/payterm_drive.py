"""Driving real payterm processes and acquirer-sim, as the tour and the fleet do.

A terminal is driven through its control socket (one command per line, one JSON answer per line)
as a person would: keys, swipes, waits for a screen. `Terminal` is the blocking client the tour
uses; `AsyncControl` the same commands on asyncio, so that one process can drive hundreds of
terminals without a thread each. Only the Python standard library is used.
"""
import asyncio
import json
import os
import re
import signal
import socket
import subprocess
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
IDLE_PATTERN = "G3QMR"           # the version identifier on the idle screen
SOCKET_WAIT_S = 15
MESSAGE_KEYS = {0: "Farsi", 1: "English"}
SUPPORT_PASSWORD = "57094"       # built in, the same on every terminal
DROPPED_RETRIES = 5              # a key the screen being drawn flushed unread is pressed again


class DriveFailure(Exception):
    pass


def load_messages(language):
    """The UI message texts of res/uimsg.ini in one language (0 Persian, 1 English), by number."""
    key = MESSAGE_KEYS[language] + "="
    texts, number = {}, None
    with open(os.path.join(SOURCE_DIR, "res", "uimsg.ini"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"\[(\d+)\]$", line)
            if m:
                number = int(m.group(1))
            elif number is not None and line.startswith(key):
                texts[number] = line[len(key):]
    return texts


def literal(text):
    """A POSIX extended regular expression that matches the text as it is."""
    return re.sub(r"([.^$|()\[\]{}*+?\\])", r"\\\1", text)


def set_ini_key(path, section, key, value):
    """Sets one key of an INI file, keeping everything else."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    inside, done = False, False
    for i, line in enumerate(lines):
        if line.startswith("["):
            if inside:
                lines.insert(i, key + "=" + value)
                done = True
                break
            inside = line == "[" + section + "]"
        elif inside and line.startswith(key + "="):
            lines[i] = key + "=" + value
            done = True
            break
    if not done:
        if not inside:
            lines.append("[" + section + "]")
        lines.append(key + "=" + value)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def screen_text(answer):
    """The title and rows of a `screen` or `wait` answer, one a line."""
    return "\n".join([answer.get("title", "")] + [r.get("text", "") for r in answer.get("rows", [])])


class AcquirerSim:
    """acquirer-sim on free loopback ports (its own configuration when `config` is given)."""

    def __init__(self, program, ledger, log_path, config=None):
        self.program, self.ledger = program, ledger
        self.log = open(log_path, "w")
        args = [program, "--ledger", ledger, "--listen", "127.0.0.1:0", "--admin", "127.0.0.1:0", "--tms", "127.0.0.1:0"]
        if config:
            args += ["--config", config]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.proc.stdout.readline()   # "ready listen=127.0.0.1:N tms=... admin=... ledger=..."
        ports = dict(re.findall(r"(\w+)=[\d.]+:(\d+)", line))
        if not line.startswith("ready") or "listen" not in ports:
            raise DriveFailure("acquirer-sim did not start: " + line + open(log_path).read())
        self.port, self.admin_port = int(ports["listen"]), int(ports["admin"])

    def admin(self, command):
        with socket.create_connection(("127.0.0.1", self.admin_port), timeout=SOCKET_WAIT_S) as s:
            s.sendall((command + "\n").encode())
            answer = s.makefile().readline()
        if not answer.startswith("ok"):
            raise DriveFailure("acquirer-sim refused '%s': %s" % (command, answer))

    def ledger_report(self):
        return subprocess.run([self.program, "ledger", "--ledger", self.ledger], capture_output=True, text=True).stdout

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()


class Terminal:
    """One payterm process on its root, with a blocking control client."""

    def __init__(self, program, root, log_path, snapshots=None):
        self.program, self.root, self.log_path, self.snapshots = program, root, log_path, snapshots
        self.proc = None

    def start(self, time_scale, wait_socket=True):
        args = [self.program, "--root", self.root, "--headless", "--time-scale", str(time_scale)]
        if self.snapshots:
            args += ["--snapshots", self.snapshots]
        # A socket left by a process that lost its power is not the new one's.
        if os.path.exists(self.socket_path()) and (self.proc is None or self.proc.poll() is not None):
            os.unlink(self.socket_path())
        with open(self.log_path, "a") as log:
            self.proc = subprocess.Popen(args, stdout=log, stderr=log)
        if wait_socket:
            deadline = time.monotonic() + SOCKET_WAIT_S
            while not self.socket_ready():
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    raise DriveFailure("the terminal did not start; see " + self.log_path)
                time.sleep(0.05)

    def socket_ready(self):
        return os.path.exists(self.socket_path())

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def socket_path(self):
        return os.path.join(self.root, "control.sock")

    def command(self, line, wait_s=SOCKET_WAIT_S):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(wait_s + SOCKET_WAIT_S)
            s.connect(self.socket_path())
            s.sendall((line + "\n").encode())
            answer = s.makefile(encoding="utf-8").readline()
        return json.loads(answer) if answer.strip() else {}

    def press(self, key):
        for _ in range(DROPPED_RETRIES):
            if self.command("key " + key).get("settled") != "dropped":
                return

    def type(self, digits):
        for c in digits:
            self.press(c)

    def wait(self, pattern, ms):
        answer = self.command("wait %s %d" % (pattern, ms), wait_s=ms / 1000)
        return answer if answer.get("ok") else None

    def tickets(self):
        answer = self.command("tickets")
        return answer if isinstance(answer, list) else answer.get("tickets", [])

    def screen_text(self):
        return screen_text(self.command("screen"))

    def trace(self):
        try:
            with open(os.path.join(self.root, "trace.log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self.running():
            self.proc.terminate()
            self.proc.wait()

    def cut_power(self):
        """SIGKILL: no clean-up, no flush, as when the battery is pulled."""
        if self.running():
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()


class AsyncControl:
    """The control socket of one terminal root on asyncio: a connection per command."""

    def __init__(self, root):
        self.path = os.path.join(root, "control.sock")

    async def command(self, line, wait_s=SOCKET_WAIT_S):
        reader, writer = await asyncio.wait_for(asyncio.open_unix_connection(self.path), SOCKET_WAIT_S)
        try:
            writer.write((line + "\n").encode())
            await writer.drain()
            answer = await asyncio.wait_for(reader.readline(), wait_s + SOCKET_WAIT_S)
        finally:
            writer.close()
        text = answer.decode("utf-8", "replace").strip()
        if not text:
            raise DriveFailure("no answer to '%s'" % line.split(" ")[0])
        return json.loads(text)

    async def press(self, key):
        for _ in range(DROPPED_RETRIES):
            if (await self.command("key " + key)).get("settled") != "dropped":
                return

    async def type(self, digits):
        for c in digits:
            await self.press(c)

    async def wait(self, pattern, ms):
        """The screen once the title or a row matches; None when it did not within ms."""
        answer = await self.command("wait %s %d" % (pattern, ms), wait_s=ms / 1000)
        return answer if answer.get("ok") else None

    async def screen_text(self):
        return screen_text(await self.command("screen"))
