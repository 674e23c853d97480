#!/usr/bin/python3
# The desktop program as a user meets it: a real X server (Xvfb), a window
# manager (openbox) and keys and clicks from xdotool, for what Qt's offscreen
# platform cannot show: which window is on top and has the keyboard, and
# what keys do in the program's real windows.
#
# usage: walkthrough.py PARCELO PARCELO_CLI FTPD_PY
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing; "make deps"
# installs them. Every wait is on a condition, with a bound.
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
BOUND = 30.0


class Failure(Exception):
    pass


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

    def __init__(self, work):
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

    def click(self, window, fx, fy):
        """A left click at a fraction of the window's width and height."""
        x, y, width, height = self.geometry(window)
        self.xdotool("mousemove", "--sync", str(x + int(width * fx)), str(y + int(height * fy)))
        self.xdotool("click", "1")

    def close(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            process.wait()


def logins(command_log):
    with open(command_log) as log:
        return sum(1 for line in log if "<- USER" in line)


def main():
    parcelo, cli, ftpd = sys.argv[1:4]
    missing = [tool for tool in ("Xvfb", "openbox", "xdotool", "xprop") if not shutil.which(tool)]
    if missing:
        print("walkthrough skipped: %s not installed (make deps installs them)" % ", ".join(missing))
        return SKIPPED
    work = tempfile.mkdtemp(prefix="parcelo-walk-")
    server_root = os.path.join(work, "server")
    home = os.path.join(work, "home")
    for folder in ("server/pub/deep", "home", "config", "data", "run"):
        os.makedirs(os.path.join(work, folder))
    os.chmod(os.path.join(work, "run"), 0o700)
    for path, text in (("server/pub/a.txt", "alpha"), ("server/pub/deep/b.txt", "beta"),
                       ("server/top.txt", "server's top"), ("home/top.txt", "my top")):
        with open(os.path.join(work, path), "w") as out:
            out.write(text)
    command_log = os.path.join(work, "commands.log")
    server = desktop = program = None
    try:
        server = subprocess.Popen(["/usr/bin/python3", ftpd, server_root, "0", "alice", "secret", "127.0.0.1",
                                   "--command-log=" + command_log], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)
        port = server.stdout.readline().split()[1]
        desktop = Desktop(work)
        env = dict(desktop.env, HOME=home, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"), XDG_RUNTIME_DIR=os.path.join(work, "run"))
        # The server offers no TLS: a site meant for plain FTP says so, or the
        # program asks before it sends the password unencrypted.
        added = subprocess.run([cli, "connections", "add", "Walk", "ftp://alice:secret@127.0.0.1:%s/" % port,
                                "--tls", "off"],
                               env=env, capture_output=True, text=True, timeout=BOUND)
        if added.returncode != 0:
            raise Failure("parcelo-cli could not add the site: " + added.stderr.strip())
        os.makedirs(os.path.join(work, "config", "Norvane"))
        with open(os.path.join(work, "config", "Norvane", "Parcelo.conf"), "w") as conf:
            conf.write("[Settings]\nSelConnection=Walk\n")
        program = subprocess.Popen([parcelo], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Connected at start: only the tray shows, the main window waits hidden.
        wait_for("the login at start", lambda: os.path.exists(command_log) and logins(command_log) == 1)
        desktop.window("Parcelo")
        # A second start hands over a file the server has: the main window
        # comes forward, and the question about the file is on top with the
        # keyboard, so that Enter answers it in sight (and skips).
        subprocess.run([parcelo, os.path.join(home, "top.txt")], env=env, check=True, timeout=BOUND)
        question = desktop.window("File exists")
        wait_for("the question to have the keyboard", lambda: desktop.active() == question)
        wait_for("the question on top", lambda: desktop.top() == question)
        desktop.xdotool("key", "--window", question, "Return")
        wait_for("the question to close",
                 lambda: not desktop.xdotool("search", "--onlyvisible", "--name", "^File exists$"))
        with open(os.path.join(server_root, "top.txt")) as kept:
            if kept.read() != "server's top":
                raise Failure("Enter replaced the server's file")

        main = desktop.window("/ - \\(2\\)")
        desktop.xdotool("windowactivate", "--sync", main)
        desktop.xdotool("windowsize", "--sync", main, "1400", "820")
        # Enter in the server's folder tree and in its list (which may open a
        # folder, left again by Backspace) logs nobody in again.
        before = logins(command_log)
        for fy in (0.25, 0.50):
            desktop.click(main, 0.75, fy)
            desktop.xdotool("key", "Return")
        desktop.xdotool("key", "BackSpace")
        wait_for("the server's top folder again", lambda: desktop.xdotool("getwindowname", main) == "/ - (2)")
        if logins(command_log) != before:
            raise Failure("Enter in the server pane logged in again")

        # Download of the first row, a folder (folders come first), fetches
        # the folder into the local pane's folder.
        desktop.click(main, 0.75, 0.50)
        desktop.xdotool("key", "Home", "ctrl+d")
        wait_for("the downloaded folder", lambda: os.path.exists(os.path.join(home, "pub", "deep", "b.txt")))
        with open(os.path.join(home, "pub", "a.txt")) as fetched:
            if fetched.read() != "alpha":
                raise Failure("the folder's file arrived wrong")
        print("walkthrough passed")
        return 0
    except Failure as failure:
        print("walkthrough failed: %s" % failure)
        if desktop and os.environ.get("PARCELO_WALK_SHOT") and shutil.which("import"):
            desktop.run(["import", "-window", "root", os.environ["PARCELO_WALK_SHOT"]])
        return 1
    finally:
        if program:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(timeout=BOUND)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
        if server:
            server.terminate()
            server.wait()
        if desktop:
            desktop.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
