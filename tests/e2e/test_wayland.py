"""The mascot on real Wayland compositors through XWayland: weston and sway on their headless
backends with the pixman renderer, mutter and KWin nested in an Xvfb display (so that the pointer
driven there goes through the compositor's own input path), judged by the compositor's own
screenshots, beside a native Wayland window and an X window. And always on X, whatever Qt
platform the environment names."""

import glob
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from zelvik_e2e import (BIN, CHAVE, Barramento, JanelaGtk, Programa, Tela, config_com, esperar,
                        ler_ppm, png_rgba, sem_ferramenta)

FUNDO = (0x30, 0x70, 0xA0)  # the compositor's background
LARGURA, ALTURA = 1280, 720
USUARIO = "zelvik-teste"  # sway refuses to run as root


def usuario_sway(pasta):
    """The command prefix that runs as the user of its own that sway needs when we are root (it
    owns `pasta` then); nothing otherwise."""
    if os.getuid() != 0:
        return []
    try:
        conta = pwd.getpwnam(USUARIO)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                        "/usr/sbin/nologin", USUARIO], check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        conta = pwd.getpwnam(USUARIO)
    os.chown(pasta, conta.pw_uid, conta.pw_gid)
    return ["setpriv", "--reuid=%d" % conta.pw_uid, "--regid=%d" % conta.pw_gid,
            "--clear-groups"]


def admitir_root(prefixo, display):
    """Lets root (the test and the program) into an XWayland that admits only its own user."""
    return subprocess.run(prefixo + ["env", "DISPLAY=" + display, "xhost", "+si:localuser:root"],
                          timeout=30, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def ini_weston(pasta):
    """weston's configuration in `pasta`: XWayland, the plain background FUNDO, no panel, no
    idling or locking; returns its path."""
    ini = os.path.join(pasta, "weston.ini")
    with open(ini, "w") as f:
        f.write("[core]\nxwayland=true\nidle-time=0\n"
                "[shell]\nbackground-color=0xff%02x%02x%02x\npanel-position=none\n"
                "locking=false\n" % FUNDO)
    return ini


class Compositor:
    """A headless Wayland compositor with XWayland, in a private runtime directory. Behaves like
    the harness's Tela: env (for the program and the X tools), x(), captura(), fechar()."""

    NOME = ""
    # What a compositor that cannot run here raises: a failure, or a skip with its reason.
    NAO_RODA = AssertionError
    # Its background is the plain colour FUNDO.
    FUNDO_LISO = True

    def __init__(self):
        self.proc = None
        self.arq_log = None
        self.dir = tempfile.mkdtemp(prefix="zelvik-%s-" % self.NOME)
        os.chmod(self.dir, 0o700)
        self.env = None
        try:
            self.iniciar()
        except BaseException:
            self.fechar()
            raise

    def _lancar(self, comando, env):
        # A session of its own, so that fechar ends XWayland and every helper with it.
        self.proc = subprocess.Popen(comando, env=env, cwd=self.dir, start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _pronto(self, display, wayland, autorizacao=None):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display, WAYLAND_DISPLAY=wayland,
                        XDG_RUNTIME_DIR=self.dir)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.env.pop("XAUTHORITY", None)
        if autorizacao:  # mutter's XWayland admits the holders of its cookie only
            self.env["XAUTHORITY"] = autorizacao
        # The first X client starts XWayland; wait for it to answer.
        ok = esperar(lambda: subprocess.run(["xdpyinfo"], env=self.env, timeout=30,
                                            stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL).returncode == 0, 30, 0.2)
        if not ok:
            raise self.NAO_RODA("%s: XWayland did not answer on %s: %s"
                                % (self.NOME, display, self.log()[-1500:]))

    def longe(self):
        """Keeps the pointer out of the screenshots: nothing to do where they leave it out."""

    def x(self, args, **kw):
        args = [str(a) for a in args]
        return subprocess.run(args, env=self.env, check=True, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30, **kw).stdout.decode()

    def log(self):
        """The compositor's log so far; empty before it has one."""
        if not self.arq_log:
            return ""
        try:
            with open(self.arq_log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def fechar(self):
        if self.proc and self.proc.poll() is None:
            for sinal, prazo in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
                try:
                    os.killpg(self.proc.pid, sinal)
                except ProcessLookupError:
                    break
                try:
                    self.proc.wait(prazo)
                    break
                except subprocess.TimeoutExpired:
                    pass
        if self.proc:
            # XWayland and the helpers share the group; none may outlive the test.
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
        self.proc = None
        shutil.rmtree(self.dir, ignore_errors=True)


class Weston(Compositor):
    NOME = "weston"

    def iniciar(self):
        if not shutil.which("weston") or not shutil.which("weston-screenshooter"):
            raise sem_ferramenta("weston is not installed")
        ini = ini_weston(self.dir)
        self.arq_log = os.path.join(self.dir, "weston.log")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.dir)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"):
            env.pop(k, None)
        # --debug lets weston-screenshooter take the screen (weston 10 refuses it otherwise).
        self._lancar(["weston", "--backend=headless-backend.so", "--use-pixman", "--xwayland",
                      "--socket=wayland-zelvik", "--width=%d" % LARGURA,
                      "--height=%d" % ALTURA, "--config=" + ini, "--debug",
                      "--log=" + self.arq_log], env)

        def display():
            if self.proc.poll() is not None:
                raise self.NAO_RODA("weston ended at once: " + self.log()[-2000:])
            for linha in self.log().splitlines():
                if "xserver listening on display" in linha:
                    return linha.rsplit(" ", 1)[-1].strip()
            return None
        d = esperar(display, 20)
        if not d:
            raise AssertionError("weston did not start XWayland: " + self.log()[-2000:])
        self._pronto(d, "wayland-zelvik")

    def captura(self):
        pasta = tempfile.mkdtemp(dir=self.dir)
        try:
            subprocess.run(["weston-screenshooter"], env=self.env, cwd=pasta, check=True,
                           timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            nomes = os.listdir(pasta)
            if len(nomes) != 1:
                raise AssertionError("weston-screenshooter wrote %r" % nomes)
            ppm = subprocess.run(["convert", os.path.join(pasta, nomes[0]), "-depth", "8",
                                  "ppm:-"], check=True, stdout=subprocess.PIPE, timeout=30).stdout
            return ler_ppm(ppm)
        finally:
            shutil.rmtree(pasta, ignore_errors=True)


class Sway(Compositor):
    NOME = "sway"
    # sway needs a user of its own and more of the system than weston does.
    NAO_RODA = unittest.SkipTest

    def iniciar(self):
        if not shutil.which("sway") or not shutil.which("grim"):
            raise sem_ferramenta("sway or grim is not installed")
        self.prefixo = prefixo = usuario_sway(self.dir)
        self.arq_display = os.path.join(self.dir, "display")
        self.arq_log = os.path.join(self.dir, "sway.log")
        config = os.path.join(self.dir, "config")
        with open(config, "w") as f:
            f.write("output * bg #%02x%02x%02x solid_color\n" % FUNDO)
            f.write("xwayland force\n")
            f.write("exec echo $DISPLAY $WAYLAND_DISPLAY > %s\n" % self.arq_display)
        os.chmod(config, 0o644)
        with open(self.arq_log, "w"):
            pass
        os.chmod(self.arq_log, 0o666)
        ambiente = ["env", "-i", "PATH=/usr/bin:/bin:/usr/sbin:/sbin", "HOME=" + self.dir,
                    "XDG_RUNTIME_DIR=" + self.dir, "WLR_BACKENDS=headless",
                    "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"]
        self._lancar(prefixo + ambiente + ["sh", "-c", 'exec sway -c "$0" >"$1" 2>&1',
                                           config, self.arq_log], None)

        def lido():
            if self.proc.poll() is not None:
                raise self.NAO_RODA("sway cannot run here: " + self.log()[-1500:])
            try:
                with open(self.arq_display) as f:
                    partes = f.read().split()
            except OSError:
                return None
            return partes if len(partes) == 2 else None
        partes = esperar(lido, 20)
        if not partes:
            raise self.NAO_RODA("sway did not start XWayland: " + self.log()[-1500:])
        display, wayland = partes
        if prefixo:
            esperar(lambda: admitir_root(prefixo, display), 30, 0.2)
        self._pronto(display, os.path.join(self.dir, wayland))

    def captura(self):
        ppm = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, check=True, timeout=30,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
        return ler_ppm(ppm)


# Pointer and keyboard actions of xdotool; under a nested compositor they go to the outer display.
ENTRADA = {"mousemove", "mousedown", "mouseup", "click", "key", "keydown", "keyup", "type"}


class Aninhado(Compositor):
    """A compositor running as a window of a private Xvfb display of the same size. X clients
    (the program, the X tools) talk to its XWayland; pointer and keys are driven on the outer
    display, so they reach the windows through the compositor's own input path, and screenshots
    are the outer display's, which shows what the compositor drew."""

    NAO_RODA = unittest.SkipTest
    FUNDO_LISO = False
    PROGRAMA = ""
    socket_wayland = "wayland-zelvik"  # the one it names, relative to XDG_RUNTIME_DIR

    def iniciar(self):
        if not shutil.which(self.PROGRAMA):
            raise sem_ferramenta(self.PROGRAMA + " is not installed")
        self.fora = Tela(LARGURA, ALTURA)
        self.barramento = Barramento(ativacao=False)
        self.arq_log = os.path.join(self.dir, "compositor.log")
        env = dict(os.environ, DISPLAY=self.fora.display, XDG_RUNTIME_DIR=self.dir, HOME=self.dir,
                   DBUS_SESSION_BUS_ADDRESS=self.barramento.endereco)
        for k in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY"):
            env.pop(k, None)
        with open(self.arq_log, "w") as log:
            self.proc = subprocess.Popen(self.comando(), env=env, cwd=self.dir,
                                         start_new_session=True, stdout=log,
                                         stderr=subprocess.STDOUT)

        def lido():
            if self.proc.poll() is not None:
                raise self.NAO_RODA("%s cannot run here: %s" % (self.NOME, self.log()[-1500:]))
            return self.display_x()
        d = esperar(lido, 30, 0.1)
        if not d:
            raise self.NAO_RODA("%s did not start XWayland: %s" % (self.NOME, self.log()[-1500:]))
        display, autorizacao = d
        self._pronto(display, self.socket_wayland, autorizacao)
        self.entrada = dict(self.fora.env)

    def x(self, args, **kw):
        args = [str(a) for a in args]
        if args[:2] == ["xdotool", "mousemove"] and len(args) == 4 and \
                all(a.lstrip("-").isdigit() for a in args[2:]):
            # On a compositor that reads the outer display's events (wlroots' and weston's X11
            # backends, mutter and KWin nested), a button pressed after one warp of the outer
            # pointer can come at the place before it (the program gets Enter, then Leave at
            # the old place, and no press): every move is made as two, one pixel apart.
            x, y = int(args[2]), int(args[3])
            args = ["xdotool", "mousemove", str(x + 1), str(y), "mousemove", str(x), str(y)]
        entrada = args[:1] == ["xdotool"] and args[1:2] and args[1] in ENTRADA
        if entrada:
            self.no_canto = False
        return subprocess.run(args, env=self.entrada if entrada else self.env, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30,
                              **kw).stdout.decode()

    def captura(self):
        return self.fora.captura()

    # Drags move the pointer by at most this many pixels a step, each once the mascot has
    # followed the last; None: in 8 steps, whatever the mascot does.
    PASSO_ARRASTO = None
    no_canto = False  # the pointer at the right edge, and drawn there
    DESENHA_PONTEIRO = False  # whether the compositor draws the pointer into its output

    def longe(self):
        """Off to the right edge with the pointer. Where the compositor draws it into its output,
        until a screenshot shows it there: the move is drawn a frame or more later, and a
        screenshot taken before would hold the pointer where it was (mutter first puts it at
        nine tenths of the width and height)."""
        if not self.DESENHA_PONTEIRO:
            self.x(["xdotool", "mousemove", LARGURA - 1, ALTURA // 2])
            return
        if self.no_canto:
            return
        canto = [(LARGURA - 1 - i, ALTURA // 2 + j) for i in range(2) for j in range(12)]

        def borda():
            cap = self.captura()
            return [px(cap, *q) for q in canto]
        antes = borda()
        self.x(["xdotool", "mousemove", LARGURA - 1, ALTURA // 2])
        if not esperar(lambda: borda() != antes, 15, 0.1):
            print("%s: no pointer drawn at the right edge" % self.NOME, file=sys.stderr)
        self.no_canto = True

    def fechar(self):
        super().fechar()
        for k in ("barramento", "fora"):
            parte = getattr(self, k, None)
            if parte:
                parte.fechar()
                setattr(self, k, None)


class Mutter(Aninhado):
    NOME = "mutter"
    PROGRAMA = "mutter"
    DESENHA_PONTEIRO = True

    def comando(self):
        return ["env", "MUTTER_DEBUG_DUMMY_MODE_SPECS=%dx%d" % (LARGURA, ALTURA), "mutter",
                "--nested", "--wayland", "--wayland-display=wayland-zelvik"]

    def display_x(self):
        for linha in self.log().splitlines():
            if "Using public X11 display" in linha:
                display = linha.split("Using public X11 display", 1)[1].split(",")[0].strip()
                autorizacao = glob.glob(os.path.join(self.dir, ".mutter-Xwaylandauth.*"))
                return (display, autorizacao[0]) if autorizacao else None
        return None


class KWin(Aninhado):
    NOME = "kwin"
    PROGRAMA = "kwin_wayland"

    def comando(self):
        # The installed binary carries file capabilities, which the kernel refuses to a root
        # process here ("Operation not permitted"): a plain copy runs.
        copia = os.path.join(self.dir, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), copia)
        self.arq_display = os.path.join(self.dir, "display")
        inicio = os.path.join(self.dir, "inicio.sh")
        with open(inicio, "w") as f:
            # It only says which X display KWin gave its clients, and ends: KWin starts it in
            # a session of its own, which fechar would not reach.
            f.write('#!/bin/sh\necho "$DISPLAY" > "%s.tmp" && mv "%s.tmp" "%s"\n'
                    % ((self.arq_display,) * 3))
        os.chmod(inicio, 0o755)
        return [copia, "--x11-display", self.fora.display, "--xwayland",
                "--socket", "wayland-zelvik", "--width", str(LARGURA), "--height", str(ALTURA),
                "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities", inicio]

    def display_x(self):
        try:
            with open(self.arq_display) as f:
                d = f.read().strip()
        except OSError:
            return None
        return (d, None) if d else None


class SwayAninhado(Aninhado):
    """sway on its X11 backend: unlike the headless one, its seat has a pointer and a keyboard
    (those of its X window), so what is driven on the outer display goes through sway's own
    pointer and focus handling. As a user of its own, as the headless one."""

    NOME = "sway"
    PROGRAMA = "sway"
    # sway hands the pointer to whatever surface is under it, button held or not: a drag keeps
    # the mascot only while each motion stays over its picture, as a hand's small motions do.
    PASSO_ARRASTO = 3

    def comando(self):
        self.prefixo = usuario_sway(self.dir)
        if self.prefixo:
            # The outer display admits sway's user.
            self.fora.x(["xhost", "+si:localuser:" + USUARIO])
        self.arq_display = os.path.join(self.dir, "display")
        config = os.path.join(self.dir, "config")
        with open(config, "w") as f:
            f.write("output * mode %dx%d position 0 0 bg #%02x%02x%02x solid_color\n"
                    % ((LARGURA, ALTURA) + FUNDO))
            f.write("xwayland force\n")
            # Windows keep the size they ask for, without borders, as on a floating desktop.
            f.write("for_window [title=.*] floating enable, border none\n")
            f.write("default_floating_border none\n")
            f.write('exec echo "$DISPLAY $WAYLAND_DISPLAY" > %s.tmp && mv %s.tmp %s\n'
                    % ((self.arq_display,) * 3))
        os.chmod(config, 0o644)
        return self.prefixo + ["env", "-i", "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                               "HOME=" + self.dir, "XDG_RUNTIME_DIR=" + self.dir,
                               "DISPLAY=" + self.fora.display, "WLR_BACKENDS=x11",
                               "WLR_RENDERER=pixman", "sway", "-c", config]

    def swaymsg(self, comando):
        """A command over sway's IPC, as sway's user."""
        sock = esperar(lambda: glob.glob(os.path.join(self.dir, "sway-ipc.*.sock")), 30)
        if not sock:
            raise AssertionError("sway's IPC socket did not appear")
        subprocess.run(self.prefixo + ["env", "SWAYSOCK=" + sock[0], "swaymsg", comando],
                       check=True, timeout=30, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def display_x(self):
        try:
            with open(self.arq_display) as f:
                partes = f.read().split()
        except OSError:
            return None
        if len(partes) != 2:
            return None
        display, self.socket_wayland = partes
        if self.prefixo and not admitir_root(self.prefixo, display):
            return None
        return display, None


class WestonAninhado(Aninhado):
    """weston on its X11 backend: what is driven on the outer display goes through weston's own
    pointer and keyboard focus, as a user's input does."""

    NOME = "weston"
    PROGRAMA = "weston"
    DESENHA_PONTEIRO = True

    def comando(self):
        ini = ini_weston(self.dir)
        return ["weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland",
                "--socket=wayland-zelvik", "--width=%d" % LARGURA, "--height=%d" % ALTURA,
                "--config=" + ini]

    def iniciar(self):
        super().iniciar()
        # Its window appears under the outer pointer, with no Enter, and weston's X11 backend
        # takes no pointer input until one comes (a hand's pointer enters it): xrefresh maps a
        # window over the display and takes it away, which brings a Leave and an Enter.
        subprocess.run(["xrefresh"], env=self.fora.env, check=True, timeout=30)

    def display_x(self):
        for linha in self.log().splitlines():
            if "xserver listening on display" in linha:
                return linha.rsplit(" ", 1)[-1].strip(), None
        return None

    def captura(self):
        # weston's X11 backend can leave its last frame unshown on the outer display until an
        # event reaches its window (the mascot mapped after a pointer move did not show): an
        # expose of the whole display makes it draw everything again first.
        subprocess.run(["xrefresh"], env=self.fora.env, check=True, timeout=30)
        return super().captura()


def contar(cap, cor, linhas=None):
    """Pixels of exactly colour `cor`, on the rows (top, bottom) or all."""
    w, h, px = cap
    y0, y1 = linhas or (0, h)
    alvo = bytes(cor)
    n = 0
    for y in range(max(0, y0), min(h, y1)):
        linha = px[y * w * 3:(y + 1) * w * 3]
        if alvo not in linha:
            continue
        n += sum(1 for k in range(0, len(linha), 3) if linha[k:k + 3] == alvo)
    return n


def perto(a, b, tol=3):
    """Colours equal within `tol` in every channel: mutter 48 paints its background gradient
    dithered, so the same background pixel may differ by a level or two between screenshots."""
    return all(abs(u - v) <= tol for u, v in zip(a, b))


def px(cap, x, y):
    w, _, dados = cap
    k = (y * w + x) * 3
    return tuple(dados[k:k + 3])


# Two frames of the same size and different holes: a ring, and four corners with a centre.
ANEL, CANTOS = (220, 30, 30), (30, 30, 220)


def quadro_anel(x, y):
    return ANEL + (255,) if x < 20 or x >= 100 or y < 20 or y >= 100 else (0, 0, 0, 0)


def quadro_cantos(x, y):
    canto = (x < 20 or x >= 100) and (y < 20 or y >= 100)
    centro = 40 <= x < 80 and 40 <= y < 80
    return CANTOS + (255,) if canto or centro else (0, 0, 0, 0)


class NoCompositor:
    """Tests run on each compositor; COMPOSITOR is the class."""

    COMPOSITOR = None

    def setUp(self):
        if not BIN or not os.path.exists(BIN):
            raise sem_ferramenta("ZELVIK_BIN not set")
        self.programas = []
        self.tela = None
        self.tela = self.COMPOSITOR()

    def tearDown(self):
        for p in self.programas:
            p.limpar()
        if self.tela:
            self.tela.fechar()

    def programa(self, **kw):
        p = Programa(self.tela, **kw)
        self.programas.append(p)
        return p

    def test_built_in_picture_see_through_without_a_box(self):
        # What the compositor shows without the mascot: FUNDO, or its own wallpaper.
        self.tela.longe()
        antes = None if self.tela.FUNDO_LISO else self.tela.captura()

        def fundo(sx, sy):
            return FUNDO if antes is None else px(antes, sx, sy)
        p = self.programa(config=config_com(movimento="parado"))
        p.iniciar()
        x, y, w, h = p.geometria()
        self.assertGreater(w, 20)
        margem = 6

        def erros():
            self.tela.longe()
            cap = self.tela.captura()
            cw, ch, _ = cap
            r, fora = [], []
            if contar(cap, CHAVE):
                r.append("%d key-colour pixels" % contar(cap, CHAVE))
            # Around the window and in its corners (see-through in both built-in pictures):
            # nothing but the background.
            for sx in range(max(0, x - margem), min(cw, x + w + margem)):
                for sy in range(max(0, y - margem), min(ch, y + h + margem)):
                    dentro = x <= sx < x + w and y <= sy < y + h
                    canto = dentro and min(sx - x, x + w - 1 - sx) < 3 and \
                        min(sy - y, y + h - 1 - sy) < 3
                    if (not dentro or canto) and not perto(px(cap, sx, sy), fundo(sx, sy)):
                        fora.append((sx, sy))
            if fora:
                xs, ys = [q[0] for q in fora], [q[1] for q in fora]
                sx, sy = fora[0]
                r.append("%d pixels in %d,%d-%d,%d; %d,%d is %r, was %r" % (
                    len(fora), min(xs), min(ys), max(xs), max(ys), sx, sy, px(cap, sx, sy),
                    fundo(sx, sy)))
                return r
            # And the picture itself shows.
            mostrados = sum(1 for sx in range(x, min(cw, x + w)) for sy in range(y, min(ch, y + h))
                            if not perto(px(cap, sx, sy), fundo(sx, sy), 8))
            if mostrados < w * h // 4:
                r.append("only %d picture pixels in %dx%d" % (mostrados, w, h))
            return r
        esperar(lambda: not erros(), 10, 0.2)
        self.assertEqual(erros(), [], "%s at %d,%d %dx%d, now at %r" % (
            self.tela.NOME, x, y, w, h, p.geometria()))

    def test_switching_frames_leaves_nothing_of_the_last_one(self):
        # 24 frames a second, alternating ring and corners: where the new frame has holes, the
        # old one must not stay.
        p = self.programa(config=config_com(movimento="parado", intervalo_min="0.000694"),
                          imagens={"frame_1.png": png_rgba(120, 120, quadro_anel),
                                   "frame_2.png": png_rgba(120, 120, quadro_cantos)})
        p.iniciar()
        _, y, _, h = p.geometria()
        linhas = (y - 2, y + h + 2)
        vistos = set()
        fim = time.time() + 20
        n = 0
        maiores = [0, 0]
        while time.time() < fim and (len(vistos) < 2 or n < 12):
            cap = self.tela.captura()
            n += 1
            anel, cantos = contar(cap, ANEL, linhas), contar(cap, CANTOS, linhas)
            maiores = [max(maiores[0], anel), max(maiores[1], cantos)]
            self.assertFalse(anel > 30 and cantos > 30,
                             "both frames on screen at once: %d ring and %d corner pixels"
                             % (anel, cantos))
            self.assertEqual(contar(cap, CHAVE), 0)
            if anel > 300:
                vistos.add("anel")
            if cantos > 300:
                vistos.add("cantos")
        self.assertEqual(vistos, {"anel", "cantos"},
                         "the frames did not both show in %d screenshots (at most %d ring and %d "
                         "corner pixels; window %r)" % (n, maiores[0], maiores[1], p.geometria()))


VERDE, LARANJA = (32, 192, 64), (240, 140, 20)  # the Wayland window, the X window


def caixa_da_cor(cap, cor, passo=4):
    """Bounding box (l, t, r, b) of the pixels of exactly `cor`, or None."""
    w, h, dados = cap
    alvo = bytes(cor)
    ys = [y for y in range(0, h, passo) if alvo in dados[y * w * 3:(y + 1) * w * 3]]
    if not ys:
        return None
    xs = [x for x in range(0, w, passo) if any(px(cap, x, y) == cor for y in ys)]
    if not xs:
        return None

    def borda(v, d, dentro):
        while dentro(v + d):
            v += d
        return v
    y0 = (ys[0] + ys[-1]) // 2
    x0 = (xs[0] + xs[-1]) // 2
    l = borda(x0, -1, lambda x: x >= 0 and px(cap, x, y0) == cor)
    r = borda(x0, 1, lambda x: x < w and px(cap, x, y0) == cor) + 1
    t = borda(y0, -1, lambda y: y >= 0 and px(cap, x0, y) == cor)
    b = borda(y0, 1, lambda y: y < h and px(cap, x0, y) == cor) + 1
    return l, t, r, b


class Aninhados:
    """Tests under a nested compositor, driven through its input path, with GTK windows."""

    def setUp(self):
        super().setUp()
        self.gtk = []

    def tearDown(self):
        for j in self.gtk:
            j.fechar()
        super().tearDown()

    def janela(self, *args):
        j = JanelaGtk(self.tela, *args)
        self.gtk.append(j)
        return j

    def longe(self):
        self.tela.longe()

    def arrastar(self, p, de, para):
        """Left drag of the point `de` of the mascot to `para`, in steps; tried again from where
        the mascot is until it is there (a busy compositor may drop the last motions)."""
        x0, y0 = p.geometria()[:2]
        gx, gy = de[0] - x0, de[1] - y0
        alvo = (para[0] - gx, para[1] - gy)

        def perto():
            x, y = p.geometria()[:2]
            return abs(x - alvo[0]) <= 2 and abs(y - alvo[1]) <= 2
        for _ in range(3):
            x, y = p.geometria()[:2]
            de = (x + gx, y + gy)
            p.xdo("mousemove", *de)
            time.sleep(0.15)
            p.xdo("mousedown", 1)
            passo = self.tela.PASSO_ARRASTO
            n = 8 if not passo else max(1, -(-max(abs(para[0] - de[0]),
                                                  abs(para[1] - de[1])) // passo))
            for k in range(1, n + 1):
                q = (de[0] + (para[0] - de[0]) * k // n, de[1] + (para[1] - de[1]) * k // n)
                p.xdo("mousemove", *q)
                if passo:
                    # The mascot under the pointer again before the next step (it may lag a
                    # step behind: the next motion brings it along).
                    esperar(lambda: (lambda g: abs(g[0] + gx - q[0]) <= 1 and
                                     abs(g[1] + gy - q[1]) <= 1)(p.geometria()), 0.3, 0.02)
                else:
                    time.sleep(0.05)
            # Held until the mascot is there: a motion the compositor dropped is sent again,
            # by a step aside and back.
            for _ in range(20):
                if esperar(lambda: perto(), 0.5):
                    break
                p.xdo("mousemove", para[0] + 1, para[1] + 1)
                time.sleep(0.05)
                p.xdo("mousemove", *para)
            p.xdo("mouseup", 1)
            if esperar(perto, 5):
                return
        self.fail("the drag did not move the mascot from %r to %r: at %r"
                  % ((x0, y0), alvo, p.geometria()[:2]))

    def menu_escolher(self, p, ponto, baixos_sub, valor):
        """A right press at `ponto`, then Display > item with the keyboard only, until camada is
        `valor` in config.ini."""
        for _ in range(3):
            base = p.janelas()
            p.xdo("mousemove", *ponto)
            time.sleep(0.1)
            p.xdo("click", 3)
            if not esperar(lambda: p.janelas() - base, 8):
                continue
            time.sleep(0.3)
            p.teclas(*(["Down"] * 7), "Right")
            esperar(lambda: len(p.janelas() - base) >= 2, 5)
            time.sleep(0.2)
            p.teclas(*(["Down"] * baixos_sub), "Return")
            if esperar(lambda: p.valor("camada") == valor, 5):
                esperar(lambda: not (p.janelas() - base), 5)
                return
            p.teclas("Escape", "Escape", "Escape")
        self.fail("Display > %s was not chosen with the keyboard" % valor)

    def figura(self, p, fundo):
        """The mascot's picture: its pixels that differ from the screenshot `fundo` taken
        before it showed, relative to its corner, with their colours."""
        self.longe()
        x, y, w, h = p.geometria()

        def ler():
            cap = self.tela.captura()
            return {(i, j): px(cap, x + i, y + j) for j in range(h) for i in range(w)
                    if not perto(px(cap, x + i, y + j), px(fundo, x + i, y + j), 8)}
        pts = esperar(lambda: (lambda v: v if len(v) > w * h // 5 else None)(ler()), 15, 0.3)
        self.assertTrue(pts, "the mascot's picture did not show")
        return pts

    def conferir(self, p, pts, esperado, msg):
        """Waits until each picture pixel, at screen point (x, y) where the mascot now is, shows
        `esperado(x, y, its colour)` (None: not judged)."""
        def erros():
            self.longe()
            x, y, _, _ = p.geometria()
            cap = self.tela.captura()
            r = []
            for (i, j), cor in pts.items():
                if not (0 <= x + i < cap[0] and 0 <= y + j < cap[1]):
                    continue
                quer = esperado(x + i, y + j, cor)
                if quer is not None and not perto(px(cap, x + i, y + j), quer):
                    r.append("%d,%d is %r, not %r" % (x + i, y + j, px(cap, x + i, y + j), quer))
            return r
        esperar(lambda: not erros(), 10, 0.3)
        e = erros()
        self.assertEqual(e[:5], [], "%s: %s (%d pixels wrong)" % (self.tela.NOME, msg, len(e)))

    def ponto_da_figura(self, p, pts, livre):
        """A picture pixel on the screen where livre(x, y) holds, away from the picture's edge."""
        x, y, _, _ = p.geometria()
        for (i, j) in sorted(pts, key=lambda k: (abs(k[1] - 60), k[0])):
            if all((i + di, j + dj) in pts for di in (-3, 0, 3) for dj in (-3, 0, 3)) and \
                    livre(x + i, y + j):
                return x + i, y + j
        self.fail("no picture pixel where it is free")

    def test_menu_opens_on_a_right_press_and_takes_the_keyboard(self):
        wl = self.janela("wayland", "Verde", VERDE, "800x400")
        self.longe()
        esperar(lambda: caixa_da_cor(self.tela.captura(), VERDE), 10)
        fundo = self.tela.captura()
        p = self.programa(config=config_com(movimento="parado", bandeja="nao"))
        p.iniciar()
        pts = self.figura(p, fundo)
        # The Wayland window has the keyboard when the menu opens.
        cw = caixa_da_cor(fundo, VERDE)
        self.tela.x(["xdotool", "mousemove", (cw[0] + cw[2]) // 2, (cw[1] + cw[3]) // 2])
        self.tela.x(["xdotool", "click", 1])
        self.assertTrue(esperar(lambda: wl.pressoes(), 5), "the Wayland window took no click")
        ponto = self.ponto_da_figura(p, pts, lambda sx, sy: not (cw[0] <= sx < cw[2] and
                                                                 cw[1] <= sy < cw[3]))
        # Display > Behind all windows: arrows, Right and Return.
        self.menu_escolher(p, ponto, 1, "atras")

    def test_escape_quits_after_a_click_on_the_mascot(self):
        wl = self.janela("wayland", "Verde", VERDE, "800x400")
        self.longe()
        cw = esperar(lambda: caixa_da_cor(self.tela.captura(), VERDE), 10)
        self.assertTrue(cw, "the Wayland window did not show")
        for camada in ("frente", "atras"):
            with self.subTest(camada=camada):
                self.longe()
                fundo = self.tela.captura()
                p = self.programa(config=config_com(movimento="parado", camada=camada,
                                                    bandeja="nao"))
                p.iniciar()
                pts = self.figura(p, fundo)
                ponto = self.ponto_da_figura(
                    p, pts, lambda sx, sy: not (cw[0] <= sx < cw[2] and cw[1] <= sy < cw[3]))
                # The Wayland window has the keyboard first.
                self.tela.x(["xdotool", "mousemove", (cw[0] + cw[2]) // 2, (cw[1] + cw[3]) // 2])
                self.tela.x(["xdotool", "click", 1])
                esperar(lambda: wl.pressoes(), 5)
                for _ in range(3):
                    p.xdo("mousemove", *ponto)
                    time.sleep(0.1)
                    p.xdo("click", 1)
                    time.sleep(0.3)
                    p.teclas("Escape")
                    if esperar(lambda: p.proc.poll() is not None, 5):
                        break
                self.assertEqual(p.terminar(), 0, "Escape did not quit (%s)" % camada)

    def sobre_o_wayland(self, p, pts, cw):
        """The mascot dragged into the middle of the Wayland window's box `cw`."""
        x, y, w, h = p.geometria()
        ponto = self.ponto_da_figura(p, pts, lambda sx, sy: not (cw[0] <= sx < cw[2] and
                                                                 cw[1] <= sy < cw[3]))
        gx, gy = ponto[0] - x, ponto[1] - y
        alvo = ((cw[0] + cw[2]) // 2 - w // 2, (cw[1] + cw[3]) // 2 - h // 2)
        self.arrastar(p, ponto, (alvo[0] + gx, alvo[1] + gy))

    def test_click_on_a_see_through_pixel_reaches_the_window_below(self):
        wl = self.janela("wayland", "Verde", VERDE, "800x400")
        self.longe()
        cw = esperar(lambda: caixa_da_cor(self.tela.captura(), VERDE), 10)
        self.assertTrue(cw, "the Wayland window did not show")
        fundo = self.tela.captura()
        p = self.programa(config=config_com(movimento="parado", bandeja="nao"),
                          imagens={"anel.png": png_rgba(120, 120, quadro_anel)})
        p.iniciar()
        pts = self.figura(p, fundo)
        self.sobre_o_wayland(p, pts, cw)
        x, y, w, h = p.geometria()
        furo = (x + w // 2, y + h // 2)
        self.assertNotIn((w // 2, h // 2), pts, "the ring's hole shows the picture")
        resultado = {}
        # Over the Wayland window.
        self.tela.x(["xdotool", "mousemove", *furo])
        time.sleep(0.2)
        self.tela.x(["xdotool", "click", 1])
        resultado["wayland"] = bool(esperar(lambda: wl.pressoes(), 3))
        # Over an X window brought under it.
        xw = self.janela("x11", "Laranja", LARANJA, "200x200")
        xid = esperar(lambda: self.tela.x(["xdotool", "search", "--onlyvisible", "--name",
                                           "^Laranja$"]).split(), 10)
        self.tela.x(["xdotool", "windowmove", xid[0], furo[0] - 100, furo[1] - 100])
        self.conferir(p, pts, lambda sx, sy, cor: cor, "above the X window")
        self.tela.x(["xdotool", "mousemove", *furo])
        time.sleep(0.2)
        self.tela.x(["xdotool", "click", 1])
        resultado["x11"] = bool(esperar(lambda: xw.pressoes(), 3))
        if resultado["x11"]:
            # Size > Smaller (a picture is never shown above its own size): the new sprite's
            # shape, set with it, lets the clicks through too.
            antes = p.valor("tamanho_pct")
            ponto = self.ponto_da_figura(p, pts, lambda sx, sy: True)
            for _ in range(3):
                base = p.janelas()
                p.xdo("mousemove", *ponto)
                time.sleep(0.1)
                p.xdo("click", 3)
                if esperar(lambda: p.janelas() - base, 8):
                    time.sleep(0.3)
                    p.teclas("Down", "Down", "Right")
                    esperar(lambda: len(p.janelas() - base) >= 2, 5)
                    time.sleep(0.2)
                    p.teclas("Down", "Return")
                    if esperar(lambda: p.valor("tamanho_pct") != antes, 5):
                        break
            self.assertNotEqual(p.valor("tamanho_pct"), antes, "Size > Smaller was not chosen")
            esperar(lambda: not (p.janelas() - base), 5)
            novo = esperar(lambda: (lambda g: g if g[2] < w else None)(p.geometria()), 5)
            self.assertTrue(novo, "no smaller mascot: %r, %s%% from %s%%"
                            % (p.geometria(), p.valor("tamanho_pct"), antes))
            x, y, w, h = novo
            n = len(xw.pressoes())
            self.tela.x(["xdotool", "mousemove", x + w // 2, y + h // 2])
            time.sleep(0.2)
            self.tela.x(["xdotool", "click", 1])
            self.assertTrue(esperar(lambda: len(xw.pressoes()) > n, 3),
                            "after a size change the hole keeps the click")
        print("%s: clicks through to the windows below: %r" % (self.tela.NOME, resultado))
        # None: not reliable there (the README says so), and not judged.
        quer = {k: v for k, v in self.ATRAVESSA.items() if v is not None}
        self.assertEqual({k: resultado[k] for k in quer}, quer,
                         "%s: which windows below get a click on a see-through pixel"
                         % self.tela.NOME)


class ComCamadas(Aninhados):
    """Above and behind where the window manager keeps layers (mutter, KWin), beside a native
    Wayland window and an X window, driven through the compositor's input path."""

    def test_behind_and_above_beside_wayland_and_x_windows(self):
        self.longe()
        wl = self.janela("wayland", "Verde", VERDE, "800x400")
        cw = esperar(lambda: caixa_da_cor(self.tela.captura(), VERDE), 10)
        self.assertTrue(cw, "the Wayland window did not show")
        fundo = self.tela.captura()
        p = self.programa(config=config_com(movimento="parado", camada="atras", bandeja="nao"))
        p.iniciar()
        pts = self.figura(p, fundo)
        x, y, w, h = p.geometria()
        wl0, wt, wr, wb = cw
        dentro_w = lambda sx, sy: wl0 <= sx < wr and wt <= sy < wb

        # Behind, visible where nothing covers it: a right press opens the menu, and the menu
        # takes the keyboard; Escape closes it.
        ponto = self.ponto_da_figura(p, pts, lambda sx, sy: not dentro_w(sx, sy))
        base = p.janelas()
        p.xdo("mousemove", *ponto)
        time.sleep(0.1)
        p.xdo("click", 3)
        self.assertTrue(esperar(lambda: p.janelas() - base, 8), "no menu on a right press behind")
        time.sleep(0.3)
        p.teclas("Escape")
        self.assertTrue(esperar(lambda: not (p.janelas() - base), 5), "Escape left the menu open")
        self.assertEqual(p.valor("camada"), "atras")

        # An X window moved over it covers it.
        xw = self.janela("x11", "Laranja", LARANJA, "%dx%d" % (w + 40, h + 40))
        xid = esperar(lambda: self.tela.x(["xdotool", "search", "--onlyvisible", "--name",
                                           "^Laranja$"]).split(), 10)
        self.tela.x(["xdotool", "windowmove", xid[0], x - 20, y - 20])
        self.conferir(p, pts, lambda sx, sy, cor: LARANJA, "behind the X window")
        self.tela.x(["xdotool", "windowmove", xid[0], 0, 0])
        self.conferir(p, pts, lambda sx, sy, cor: cor if not (sx < w + 40 and sy < h + 40)
                      else None, "shown again once the X window went")

        # Dragged half under the Wayland window: that half is hidden, the rest shows.
        ponto = self.ponto_da_figura(p, pts, lambda sx, sy: not dentro_w(sx, sy) and
                                     not (sx < w + 40 and sy < h + 40))
        gx, gy = ponto[0] - x, ponto[1] - y
        destino = ((wl0 + wr) // 2 - w // 2, wb - h // 2)
        self.arrastar(p, ponto, (destino[0] + gx, destino[1] + gy))
        self.conferir(p, pts, lambda sx, sy, cor: VERDE if dentro_w(sx, sy) else cor,
                      "behind the Wayland window, shown below it")
        self.assertEqual(wl.pressoes(), [], "the Wayland window took the mascot's clicks")

        # Display > Above all windows, from a right press on the visible half.
        ponto = self.ponto_da_figura(p, pts, lambda sx, sy: not dentro_w(sx, sy) and sy > wb + 4)
        self.menu_escolher(p, ponto, 0, "frente")
        self.conferir(p, pts, lambda sx, sy, cor: cor, "above the Wayland window")
        # The X window brought over it stays below it.
        x, y, _, _ = p.geometria()
        self.tela.x(["xdotool", "windowmove", xid[0], x - 20, y - 20])
        self.tela.x(["xdotool", "windowactivate", xid[0]])
        self.conferir(p, pts, lambda sx, sy, cor: cor, "above the X window")
        self.tela.x(["xdotool", "windowmove", xid[0], 0, 0])

        # Above, dragged into the middle of the Wayland window: it moves and stays on top.
        ponto = self.ponto_da_figura(p, pts, lambda sx, sy: True)
        gx, gy = ponto[0] - x, ponto[1] - y
        self.arrastar(p, ponto, ((wl0 + wr) // 2 - w // 2 + gx, wt + 20 + gy))
        self.conferir(p, pts, lambda sx, sy, cor: cor, "above the Wayland window after a drag")
        self.assertEqual(wl.pressoes(), [], "the Wayland window took the mascot's clicks")

        # Back behind, from the menu over the Wayland window: the picture is hidden by it.
        ponto = self.ponto_da_figura(p, pts, lambda sx, sy: True)
        self.menu_escolher(p, ponto, 1, "atras")
        self.conferir(p, pts, lambda sx, sy, cor: VERDE if dentro_w(sx, sy) else cor,
                      "behind the Wayland window again")
        xw.fechar()


def versao(pacote):
    """The leading numbers of an installed Debian package's version, (1, 10) for 1.10-1 ((0,)
    when it is not installed)."""
    r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pacote], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, timeout=30)
    v = r.stdout.decode().split(":")[-1]
    numeros = []
    for parte in v.split("."):
        digitos = ""
        for c in parte:
            if not c.isdigit():
                break
            digitos += c
        if not digitos:
            break
        numeros.append(int(digitos))
        if len(digitos) < len(parte):
            break
    return tuple(numeros) or (0,)


def versao_maior(pacote):
    """The major version of an installed Debian package (0 when it is not installed)."""
    return versao(pacote)[0]


class EmMutter(ComCamadas, NoCompositor, unittest.TestCase):
    COMPOSITOR = Mutter

    @property
    def ATRAVESSA(self):
        # mutter 43 passes such a click to a Wayland window only until the mascot first moves
        # (here it was dragged there): its whole rectangle takes clicks from then on, whatever
        # its input shape, set again or not. mutter 48 passes it.
        return {"wayland": versao_maior("mutter") >= 48, "x11": True}


class EmKWin(ComCamadas, NoCompositor, unittest.TestCase):
    COMPOSITOR = KWin

    @property
    def ATRAVESSA(self):
        # KWin 5.27 never passes it to a Wayland window (XWayland's surface takes it); KWin 6
        # does.
        return {"wayland": versao_maior("kwin-wayland") >= 6, "x11": True}


class EmWeston(NoCompositor, unittest.TestCase):
    COMPOSITOR = Weston

    def test_any_qt_platform_in_the_environment_still_runs_on_x(self):
        for ambiente in ({"QT_QPA_PLATFORM": "wayland"}, {"QT_QPA_PLATFORM": "offscreen"},
                         {"QT_QPA_PLATFORM": "wayland-egl", "QT_QPA_PLATFORMTHEME": "gtk3"},
                         {"QT_QPA_PLATFORM": "minimal", "QT_QPA_PLATFORMTHEME": "xdgdesktopportal",
                          "QT_STYLE_OVERRIDE": "kvantum"}):
            with self.subTest(**ambiente):
                p = self.programa(config=config_com(movimento="parado"), ambiente=ambiente)
                p.iniciar()
                estado = p.tela.x(["xwininfo", "-id", str(p.janela_id)])
                self.assertIn("Map State: IsViewable", estado)
                self.assertIsNone(p.proc.poll())
                p.limpar()


class SemCamadas(Aninhados):
    """Where the window manager keeps no layers for X windows (weston, sway)."""

    def test_a_drag_moves_the_mascot_in_both_settings(self):
        # "Behind" leaves it above here (no layers for X windows); it keeps its drag either way,
        # and its menu after the drag.
        self.longe()
        fundo = self.tela.captura()
        p = self.programa(config=config_com(movimento="parado", bandeja="nao"))
        p.iniciar()
        pts = self.figura(p, fundo)
        for valor, baixos in (("atras", 1), ("frente", 0)):
            with self.subTest(camada=valor):
                ponto = self.ponto_da_figura(p, pts, lambda sx, sy: True)
                # Towards the middle of the screen, wherever the mascot began.
                dx = -90 if ponto[0] > LARGURA // 2 else 90
                self.arrastar(p, ponto, (ponto[0] + dx, ponto[1] - 60))
                self.conferir(p, pts, lambda sx, sy, cor: cor, "shown after a drag")
                self.menu_escolher(p, self.ponto_da_figura(p, pts, lambda sx, sy: True),
                                   baixos, valor)
                self.conferir(p, pts, lambda sx, sy, cor: cor, "shown after " + valor)


CINZA = (90, 90, 90)


class EmWestonAninhado(SemCamadas, NoCompositor, unittest.TestCase):
    COMPOSITOR = WestonAninhado

    def setUp(self):
        super().setUp()
        # weston 10 loses presses on an override-redirect X window at times while it manages
        # no X window (and after a click on one): a small one stays open, as a user's X
        # programs do, and is clicked last if at all.
        self.cinza = self.janela("x11", "Cinza", CINZA, "60x40")
        xid = esperar(lambda: self.tela.x(["xdotool", "search", "--onlyvisible", "--name",
                                           "^Cinza$"]).split(), 10)
        self.assertTrue(xid, "the X window did not show")

    # weston gives an override-redirect X window no keyboard focus: Escape goes to whichever
    # window had it, and the mascot is quit from its menu there (the README says so).
    test_escape_quits_after_a_click_on_the_mascot = None

    def test_menu_opens_on_a_right_press_and_takes_the_keyboard(self):
        # weston gives XWayland the keyboard only with one of its managed windows: while the
        # Wayland window has it, the menu opens and its keys go there; a click on an X window
        # closes it.
        wl = self.janela("wayland", "Verde", VERDE, "400x300")
        self.longe()
        cw = esperar(lambda: caixa_da_cor(self.tela.captura(), VERDE), 10)
        self.assertTrue(cw, "the Wayland window did not show")
        fundo = self.tela.captura()
        p = self.programa(config=config_com(movimento="parado", bandeja="nao"))
        p.iniciar()
        pts = self.figura(p, fundo)
        ponto = self.ponto_da_figura(p, pts, lambda sx, sy: not (cw[0] <= sx < cw[2] and
                                                                 cw[1] <= sy < cw[3]))
        self.tela.x(["xdotool", "mousemove", (cw[0] + cw[2]) // 2, (cw[1] + cw[3]) // 2])
        self.tela.x(["xdotool", "click", 1])
        self.assertTrue(esperar(lambda: wl.pressoes(), 5), "the Wayland window took no click")
        base = p.janelas()
        p.xdo("mousemove", *ponto)
        time.sleep(0.1)
        p.xdo("click", 3)
        self.assertTrue(esperar(lambda: p.janelas() - base, 8), "no menu on a right press")
        # (One on the background does not on weston 14: it goes to weston's own shell, and
        # XWayland never sees it.)
        cz = esperar(lambda: caixa_da_cor(self.tela.captura(), CINZA), 10)
        self.assertTrue(cz, "the X window did not show")
        for _ in range(5):
            self.tela.x(["xdotool", "mousemove", (cz[0] + cz[2]) // 2, (cz[1] + cz[3]) // 2])
            time.sleep(0.1)
            self.tela.x(["xdotool", "click", 1])
            if esperar(lambda: not (p.janelas() - base), 2):
                break
        self.assertFalse(p.janelas() - base, "a click elsewhere left the menu open")
        self.assertEqual(p.valor("camada"), "frente")

    @property
    def ATRAVESSA(self):
        # weston 10 gives a click on the mascot's rectangle to XWayland whatever its input
        # shape; weston 14 passes it to a Wayland window below. An X window below gets it from
        # neither.
        return {"wayland": versao_maior("weston") >= 14, "x11": False}


class EmSway(SemCamadas, NoCompositor, unittest.TestCase):
    COMPOSITOR = SwayAninhado

    @property
    def ATRAVESSA(self):
        # sway 1.7 hands a click on the mascot's rectangle to XWayland whatever its input
        # shape, and XWayland gives it to the mascot; sway 1.10 passes it to a Wayland window
        # below. An X window below gets it from neither.
        return {"wayland": versao("sway") >= (1, 10), "x11": False}

    def sobre_o_wayland(self, p, pts, cw):
        # The Wayland window brought under the mascot over sway's IPC: a drag on sway goes in
        # steps of a few pixels, each waiting for the mascot to be under the pointer again, so a
        # long one is slow (the drag has a case of its own).
        x, y, w, h = p.geometria()
        ww, wh = cw[2] - cw[0], cw[3] - cw[1]
        nx = max(0, min(LARGURA - ww, x + w // 2 - ww // 2))
        ny = max(0, min(ALTURA - wh, y + h // 2 - wh // 2))
        self.tela.swaymsg('[title="^Verde$"] move position %d %d' % (nx, ny))
        furo = (x + w // 2, y + h // 2)
        self.longe()
        self.assertTrue(esperar(lambda: px(self.tela.captura(), *furo) == VERDE, 10),
                        "the Wayland window did not come under the mascot's hole")


class SemX(unittest.TestCase):
    """No X display: one clear line on standard error and status 1, even when the environment
    names the Wayland platform."""

    def test_one_clear_line_and_status_1(self):
        if not BIN or not os.path.exists(BIN):
            raise sem_ferramenta("ZELVIK_BIN not set")
        raiz = tempfile.mkdtemp(prefix="zelvik-semx-")
        try:
            pasta = os.path.join(raiz, "programa")
            os.makedirs(pasta)
            binario = os.path.join(pasta, "zelvik")
            shutil.copy2(BIN, binario)
            base = dict(os.environ, QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY="wayland-nada",
                        XDG_RUNTIME_DIR=raiz, ASAN_OPTIONS="detect_leaks=0")
            base.pop("DISPLAY", None)
            casos = [({"DISPLAY": ":4987"}, "zelvik: cannot open the X display :4987\n"),
                     ({}, "zelvik: no X display (DISPLAY is not set; a Wayland session needs "
                          "XWayland)\n")]
            for extra, esperado in casos:
                with self.subTest(**extra):
                    r = subprocess.run([binario], env=dict(base, **extra), cwd=raiz, timeout=30,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr.decode(), esperado)
        finally:
            shutil.rmtree(raiz, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
