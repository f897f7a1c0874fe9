"""Shared by the full-screen tests: an application window driven through its standard input
(tests/e2e/janela_teste.cpp), a window manager started for one test, and what the mascot's
window looks like from outside."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

JANELA_TESTE = os.environ.get("ZELVIK_JANELA_TESTE", "")


class JanelaTeste:
    """A plain window at (x, y, w, h), decorated unless `sem_moldura`."""

    def __init__(self, env, x, y, w, h, sem_moldura=False):
        args = [JANELA_TESTE, str(x), str(y), str(w), str(h)] + (["sem-moldura"] if sem_moldura else [])
        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.id = int(self._linha(), 16)

    def _linha(self):
        import select
        if not select.select([self.proc.stdout], [], [], 20)[0]:
            raise AssertionError("the test window did not answer")
        linha = self.proc.stdout.readline().decode().strip()
        if not linha:
            raise AssertionError("the test window ended")
        return linha

    def pedir(self, comando):
        self.proc.stdin.write((comando + "\n").encode())
        self.proc.stdin.flush()
        if self._linha() != "ok":
            raise AssertionError("the test window did not take " + comando)

    def fechar(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()


class Gerente:
    """A window manager on the display, in a process group of its own, with a home of its own."""

    def __init__(self, env, comando):
        self.casa = tempfile.mkdtemp(prefix="zelvik-wm-")
        env = dict(env, HOME=self.casa, XDG_CONFIG_HOME=os.path.join(self.casa, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.casa, ".cache"))
        self.proc = subprocess.Popen(comando, env=env, cwd=self.casa, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)

    def fechar(self):
        for sinal in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.proc.pid, sinal)
            except (ProcessLookupError, PermissionError):
                pass
            try:
                self.proc.wait(5)
                break
            except subprocess.TimeoutExpired:
                pass
        shutil.rmtree(self.casa, True)


def estado_mapa(tela, janela):
    """'IsViewable', 'IsUnMapped' or 'IsUnviewable' for the window."""
    for linha in tela.x(["xwininfo", "-id", str(janela)]).splitlines():
        if "Map State:" in linha:
            return linha.split(":", 1)[1].strip()
    return ""


def tiques_cpu(pid):
    """User plus system CPU ticks of the process so far."""
    with open("/proc/%d/stat" % pid) as f:
        campos = f.read().rsplit(")", 1)[1].split()
    return int(campos[11]) + int(campos[12])


def ativa(tela):
    """The root's _NET_ACTIVE_WINDOW, or 0."""
    out = tela.x(["xprop", "-root", "_NET_ACTIVE_WINDOW"])
    try:
        return int(out.split("#", 1)[1].split(",")[0].strip(), 16)
    except (IndexError, ValueError):
        return 0
