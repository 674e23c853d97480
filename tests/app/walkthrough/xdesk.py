# What the desktop walkthroughs share: a real X server (Xvfb) with a window
# manager (openbox), xdotool against it, and the program started there,
# connected to a pyftpdlib server. Every wait is on a condition, with a bound.
import os
import shutil
import signal
import subprocess
import tempfile
import time

SKIPPED = 77
BOUND = 30.0
TOOLS = ("Xvfb", "openbox", "xdotool", "xprop")


class Failure(Exception):
    pass


def missing_tools():
    return [tool for tool in TOOLS if not shutil.which(tool)]


def wait_for(what, condition, bound=BOUND):
    """Polls the condition until it holds; fails naming `what` after the bound."""
    deadline = time.monotonic() + bound
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


class Desktop:
    """An X server with a window manager, and xdotool against it."""

    def __init__(self):
        self.xvfb = self.wm = None
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x900x24",
                                      "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.display = ":" + numbers.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: "window id" in self.run(["xprop", "-root",
                                                                        "_NET_SUPPORTING_WM_CHECK"]))

    def run(self, command):
        done = subprocess.run(command, env=self.env, capture_output=True, text=True)
        return done.stdout.strip()

    def xdotool(self, *args):
        return self.run(["xdotool", *args])

    def window(self, name):
        """The id of the visible window whose title is exactly `name`, once there is one."""
        return wait_for("a window named '%s'" % name,
                        lambda: (self.xdotool("search", "--onlyvisible", "--name", "^%s$" % name) or "")
                        .split("\n")[0])

    def active(self):
        return self.xdotool("getactivewindow")

    def top(self):
        """The window on top of the stacking order the window manager keeps."""
        stacking = self.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
        return str(int(stacking.split(",")[-1].split()[-1], 16)) if "#" in stacking else ""

    def geometry(self, window):
        shell = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", window).split("\n")
                     if "=" in line)
        return int(shell["X"]), int(shell["Y"]), int(shell["WIDTH"]), int(shell["HEIGHT"])

    def point(self, window, fx, fy):
        """The screen point at a fraction of the window's width and height."""
        x, y, width, height = self.geometry(window)
        return x + int(width * fx), y + int(height * fy)

    def click(self, window, fx, fy):
        """A left click at a fraction of the window's width and height."""
        self.xdotool("mousemove", "--sync", *map(str, self.point(window, fx, fy)))
        self.xdotool("click", "1")

    def drag(self, start, end, steps=20):
        """Presses the left button at `start`, moves to `end` in steps (as a
        hand does: drag sources and targets only see motion), and lets go."""
        self.xdotool("mousemove", "--sync", *map(str, start))
        self.xdotool("mousedown", "1")
        for step in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * step // steps
            y = start[1] + (end[1] - start[1]) * step // steps
            self.xdotool("mousemove", "--sync", str(x), str(y))
        # A last nudge on the target, so that it has answered a position
        # before the drop.
        self.xdotool("mousemove", "--sync", str(end[0] + 1), str(end[1]))
        self.xdotool("mousemove", "--sync", str(end[0]), str(end[1]))
        self.xdotool("mouseup", "1")

    def close(self):
        for process in (self.wm, self.xvfb):
            if process:
                process.terminate()
                process.wait()


def logins(command_log):
    with open(command_log) as log:
        return sum(1 for line in log if "<- USER" in line)


def stop(process):
    if not process:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=BOUND)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_walk(name, body):
    """Runs body() and says how it went: 0 passed, 1 failed, SKIPPED
    where the desktop's tools are missing."""
    missing = missing_tools()
    if missing:
        print("%s skipped: %s not installed (make deps installs them)" % (name, ", ".join(missing)))
        return SKIPPED
    try:
        body()
    except Failure as failure:
        print("%s failed: %s" % (name, failure))
        return 1
    print("%s passed" % name)
    return 0


class Session:
    """A pyftpdlib server with `server_files`, a desktop, and the program in
    it with a site "Walk" for the server that it opens at start (then only
    the tray shows; the main window waits hidden). Files are {path: text}
    below the work folder ("server/..." for the server, "home/..." for the
    user's home)."""

    def __init__(self, parcelo, cli, ftpd, files, prefix):
        try:
            self._prepare(parcelo, cli, ftpd, files, prefix)
        except BaseException:
            self.close()
            raise

    def _prepare(self, parcelo, cli, ftpd, files, prefix):
        self.parcelo = parcelo
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.server_root = os.path.join(self.work, "server")
        self.home = os.path.join(self.work, "home")
        self.command_log = os.path.join(self.work, "commands.log")
        self.server = self.desktop = self.program = None
        # Other programs in the session, stopped with it.
        self.others = []
        for folder in ("server", "home", "config", "data", "run"):
            os.makedirs(os.path.join(self.work, folder))
        os.chmod(os.path.join(self.work, "run"), 0o700)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(self.work, path)), exist_ok=True)
            with open(os.path.join(self.work, path), "w") as out:
                out.write(text)
        self.server = subprocess.Popen(["/usr/bin/python3", ftpd, self.server_root, "0", "alice", "secret",
                                        "127.0.0.1", "--command-log=" + self.command_log], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True)
        port = self.server.stdout.readline().split()[1]
        self.desktop = Desktop()
        self.env = dict(self.desktop.env, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                        XDG_DATA_HOME=os.path.join(self.work, "data"), XDG_RUNTIME_DIR=os.path.join(self.work, "run"),
                        TMPDIR=os.path.join(self.work, "data"))
        # The server offers no TLS: a site meant for plain FTP says so, or the
        # program asks before it sends the password unencrypted.
        added = subprocess.run([cli, "connections", "add", "Walk", "ftp://alice:secret@127.0.0.1:%s/" % port,
                                "--tls", "off"], env=self.env, capture_output=True, text=True, timeout=BOUND)
        if added.returncode != 0:
            raise Failure("parcelo-cli could not add the site: " + added.stderr.strip())
        os.makedirs(os.path.join(self.work, "config", "Norvane"))
        with open(os.path.join(self.work, "config", "Norvane", "Parcelo.conf"), "w") as conf:
            conf.write("[Settings]\nSelConnection=Walk\n")

    def __enter__(self):
        return self

    def __exit__(self, failed, *_):
        if failed:
            self.shot()
        self.close()

    def start(self):
        self.program = subprocess.Popen([self.parcelo], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for("the login at start", lambda: os.path.exists(self.command_log) and logins(self.command_log) == 1)
        self.desktop.window("Parcelo")

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def shot(self):
        """A picture of the screen where PARCELO_WALK_SHOT names a file."""
        if getattr(self, "desktop", None) and os.environ.get("PARCELO_WALK_SHOT") and shutil.which("import"):
            self.desktop.run(["import", "-window", "root", os.environ["PARCELO_WALK_SHOT"]])

    def close(self):
        for other in getattr(self, "others", []):
            stop(other)
        stop(getattr(self, "program", None))
        if getattr(self, "server", None):
            self.server.terminate()
            self.server.wait()
        if getattr(self, "desktop", None):
            self.desktop.close()
        if getattr(self, "work", None):
            shutil.rmtree(self.work, ignore_errors=True)
