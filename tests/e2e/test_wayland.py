"""The mascot on real Wayland compositors through XWayland: weston and sway on their headless
backends with the pixman renderer, judged by the compositor's own screenshots. And always on X,
whatever Qt platform the environment names."""

import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from zelvik_e2e import BIN, CHAVE, Programa, config_com, ler_ppm, png_rgba, sem_ferramenta

FUNDO = (0x30, 0x70, 0xA0)  # the compositor's background
LARGURA, ALTURA = 1280, 720
USUARIO = "zelvik-teste"  # sway refuses to run as root


def esperar(cond, limite, passo=0.05):
    fim = time.time() + limite
    while time.time() < fim:
        v = cond()
        if v:
            return v
        time.sleep(passo)
    return cond()


class Compositor:
    """A headless Wayland compositor with XWayland, in a private runtime directory. Behaves like
    the harness's Tela: env (for the program and the X tools), x(), captura(), fechar()."""

    NOME = ""
    # What a compositor that cannot run here raises: a failure, or a skip with its reason.
    NAO_RODA = AssertionError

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

    def _pronto(self, display, wayland):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display, WAYLAND_DISPLAY=wayland,
                        XDG_RUNTIME_DIR=self.dir)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        # The first X client starts XWayland; wait for it to answer.
        ok = esperar(lambda: subprocess.run(["xdpyinfo"], env=self.env, timeout=30,
                                            stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL).returncode == 0, 30, 0.2)
        if not ok:
            raise self.NAO_RODA("%s: XWayland did not answer on %s: %s"
                                % (self.NOME, display, self.log()[-1500:]))

    def x(self, args, **kw):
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
        ini = os.path.join(self.dir, "weston.ini")
        with open(ini, "w") as f:
            f.write("[core]\nxwayland=true\nidle-time=0\n"
                    "[shell]\nbackground-color=0xff%02x%02x%02x\npanel-position=none\n"
                    "locking=false\n" % FUNDO)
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
        prefixo = []
        if os.getuid() == 0:
            try:
                conta = pwd.getpwnam(USUARIO)
            except KeyError:
                subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                                "/usr/sbin/nologin", USUARIO], check=True, timeout=30,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                conta = pwd.getpwnam(USUARIO)
            os.chown(self.dir, conta.pw_uid, conta.pw_gid)
            prefixo = ["setpriv", "--reuid=%d" % conta.pw_uid, "--regid=%d" % conta.pw_gid,
                       "--clear-groups"]
        self.prefixo = prefixo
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
            # XWayland admits only its own user; let root (this test and the program) in.
            esperar(lambda: subprocess.run(
                prefixo + ["env", "DISPLAY=" + display, "xhost", "+si:localuser:root"],
                timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0,
                30, 0.2)
        self._pronto(display, os.path.join(self.dir, wayland))

    def captura(self):
        ppm = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, check=True, timeout=30,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
        return ler_ppm(ppm)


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
        p = self.programa(config=config_com(movimento="parado"))
        p.iniciar()
        x, y, w, h = p.geometria()
        self.assertGreater(w, 20)
        margem = 6

        def erros():
            cap = self.tela.captura()
            cw, ch, _ = cap
            r = []
            if contar(cap, CHAVE):
                r.append("%d key-colour pixels" % contar(cap, CHAVE))
            # Around the window and in its corners (see-through in both built-in pictures):
            # nothing but the background.
            for sx in range(max(0, x - margem), min(cw, x + w + margem)):
                for sy in range(max(0, y - margem), min(ch, y + h + margem)):
                    dentro = x <= sx < x + w and y <= sy < y + h
                    canto = dentro and min(sx - x, x + w - 1 - sx) < 3 and \
                        min(sy - y, y + h - 1 - sy) < 3
                    if (not dentro or canto) and px(cap, sx, sy) != FUNDO:
                        r.append("pixel %d,%d is %r" % (sx, sy, px(cap, sx, sy)))
                        return r
            # And the picture itself shows.
            mostrados = sum(1 for sx in range(x, min(cw, x + w)) for sy in range(y, min(ch, y + h))
                            if px(cap, sx, sy) != FUNDO)
            if mostrados < w * h // 4:
                r.append("only %d picture pixels in %dx%d" % (mostrados, w, h))
            return r
        esperar(lambda: not erros(), 10, 0.2)
        self.assertEqual(erros(), [], "%s at %d,%d %dx%d" % (self.tela.NOME, x, y, w, h))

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
        while time.time() < fim and (len(vistos) < 2 or n < 12):
            cap = self.tela.captura()
            n += 1
            anel, cantos = contar(cap, ANEL, linhas), contar(cap, CANTOS, linhas)
            self.assertFalse(anel > 30 and cantos > 30,
                             "both frames on screen at once: %d ring and %d corner pixels"
                             % (anel, cantos))
            self.assertEqual(contar(cap, CHAVE), 0)
            if anel > 300:
                vistos.add("anel")
            if cantos > 300:
                vistos.add("cantos")
        self.assertEqual(vistos, {"anel", "cantos"}, "the frames did not both show")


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


class EmSway(NoCompositor, unittest.TestCase):
    COMPOSITOR = Sway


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
