"""Shared harness: a private Xvfb display, a temporary program directory, the program started from
another working directory, and the X tools that look at and drive it."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BIN = os.environ.get("ZELVIK_BIN", "")
# Under CI the setup script has installed every tool the tests use: one missing is a failure.
EM_CI = os.environ.get("CI", "").lower() == "true"


def sem_ferramenta(motivo):
    """The exception for a test whose tool (or program under test) is missing: a skip, or under
    CI=true a failure."""
    if EM_CI:
        return AssertionError(motivo + " (CI=true: scripts/setup.sh installs it)")
    return unittest.SkipTest(motivo)
CHAVE = (255, 0, 254)

# config.ini as the program writes it on a first start (CR LF, no BOM).
CABECALHO = [
    "; ============================================================",
    "; Zelvik - Mascote de Area de Trabalho",
    "; https://zelvik.example/",
    ";",
    "; Use PONTO como separador decimal (3.5 e nao 3,5).",
    "; Valores invalidos sao corrigidos automaticamente.",
    ";",
    "; idioma .......... auto, pt, en, es, fr, it",
    "; tamanho_pct ..... altura do mascote em % da altura da tela",
    "; movimento ....... horizontal, vertical, aleatorio, parado",
    "; espelhamento .... sim, nao",
    "; intervalo_min ... minutos entre trocas de imagem (0 = nao trocar)",
    ";                   valores minusculos animam quadros:",
    ";                   0.000694 = 24 FPS | 0.001389 = 12 FPS",
    "; ordem ........... sequencial, aleatoria",
    "; monitor ......... todos, preso",
    "; velocidade ...... pixels por quadro",
    "; camada .......... frente, atras",
    "; bandeja ......... sim, nao (icone ao lado do relogio)",
    "; remover_fundo ... auto, sim, nao",
    ";                   auto  = so remove fundo branco quando a imagem",
    ";                           tem mesmo uma moldura branca em volta.",
    ";                           Bandeiras e imagens que sangram ate a",
    ";                           borda ficam intactas.",
    ";                   sim   = sempre tenta remover o branco da borda",
    ";                   nao   = nunca mexe na imagem",
    "; ============================================================",
    "",
]
PADRAO = [
    ("idioma", "auto"), ("tamanho_pct", "18.5"), ("movimento", "horizontal"),
    ("espelhamento", "nao"), ("intervalo_min", "3.0"), ("ordem", "sequencial"),
    ("monitor", "todos"), ("monitor_id", ""), ("velocidade", "2.0"), ("camada", "frente"),
    ("bandeja", "sim"), ("remover_fundo", "auto"),
]


def arquivo_ini(chaves=PADRAO, extra_secoes=()):
    linhas = list(CABECALHO) + ["[zelvik]"] + ["%s = %s" % kv for kv in chaves] + [""]
    for nome, pares in extra_secoes:
        linhas += ["[%s]" % nome] + ["%s = %s" % kv for kv in pares] + [""]
    return ("\r\n".join(linhas) + "\r\n").encode()


def config_com(**mudancas):
    return arquivo_ini([(k, mudancas.get(k, v)) for k, v in PADRAO])


class FalhaX(subprocess.CalledProcessError):
    """A command on the display that failed, with what it said."""

    def __str__(self):
        return "%s; it said: %s" % (super().__str__(),
                                    (self.stderr or b"").decode("utf-8", "replace").strip()[-500:])


class Tela:
    """A private Xvfb display with a work area set on its root window."""

    def __init__(self, largura=1920, altura=1080, area=None):
        self.largura, self.altura = largura, altura
        self.proc = None
        if os.environ.get("ZELVIK_DISPLAY_PRONTO"):
            # A server prepared by the caller (Xorg with two monitors): use it as it is.
            self._usar(os.environ["DISPLAY"])
            self.area = area
            return
        wine = os.environ.get("ZELVIK_TELA_WINE")
        if wine and os.environ.get("ZELVIK_WINE") and tamanho_da_tela(wine) == (largura, altura):
            # The display the Wine desktop process lives on: Wine programs on any other display
            # get that process's X ids (its cursor clip window, unmapped at each foreground
            # change), which are not theirs there, and Wine's X error handler ends them.
            self._usar(wine)
            self.definir_area(area or (0, 0, largura, altura - 40))
            # As a fresh server has it: the pointer in the middle.
            self.x(["xdotool", "mousemove", str(largura // 2), str(altura // 2)])
            return
        # -displayfd: the server takes a free display itself and says which once it is ready,
        # so tests running side by side never share or steal one.
        leitura, escrita = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(escrita), "-screen", "0", "%dx%dx24" % (largura, altura),
             "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(escrita,))
        os.close(escrita)
        numero = b""
        with os.fdopen(leitura, "rb") as f:
            while not numero.endswith(b"\n"):
                parte = f.read(1)
                if not parte:
                    break
                numero += parte
        if not numero.strip().isdigit():
            proc.kill()
            proc.wait()
            raise RuntimeError("Xvfb did not start")
        self.proc = proc
        self._usar(":" + numero.strip().decode())
        self.area = area or (0, 0, largura, altura - 40)
        self.definir_area(self.area)
        time.sleep(0.1)

    def _usar(self, display):
        """The display, and the environment of what runs on it (no session bus of the caller's)."""
        self.display = display
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)

    def definir_area(self, area):
        x, y, r, b = area
        self.area = area
        self.x(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                "%d, %d, %d, %d" % (x, y, r - x, b - y)])

    def x(self, args, **kw):
        r = subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=30, **kw)
        if r.returncode != 0:
            raise FalhaX(r.returncode, args, r.stdout, r.stderr)
        return r.stdout.decode()

    def captura(self):
        """The whole screen as (width, height, rgb bytes)."""
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env, check=True,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30).stdout
        return ler_ppm(ppm)

    def salvar_captura(self, caminho):
        subprocess.run(["import", "-window", "root", caminho], env=self.env, check=True, timeout=30)

    def fechar(self):
        if self.proc:
            self.proc.kill()
            self.proc.wait()
            self.proc = None


def tamanho_da_tela(display):
    """(width, height) of the display's screen, or None if it does not answer."""
    try:
        r = subprocess.run(["xdpyinfo"], env=dict(os.environ, DISPLAY=display),
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    m = re.search(rb"dimensions:\s+(\d+)x(\d+) pixels", r.stdout)
    return (int(m.group(1)), int(m.group(2))) if m else None


def ler_ppm(dados):
    # P6 <w> <h> <max>\n<bytes>
    partes = []
    i = 0
    while len(partes) < 4:
        while dados[i:i + 1].isspace():
            i += 1
        j = i
        while not dados[j:j + 1].isspace():
            j += 1
        partes.append(dados[i:j])
        i = j
    i += 1
    assert partes[0] == b"P6" and partes[3] == b"255"
    w, h = int(partes[1]), int(partes[2])
    return w, h, dados[i:i + w * h * 3]


def pixel(cap, x, y):
    w, _, px = cap
    k = (y * w + x) * 3
    return tuple(px[k:k + 3])


def contar_chave(cap):
    w, h, px = cap
    alvo = bytes(CHAVE)
    return sum(1 for k in range(0, w * h * 3, 3) if px[k:k + 3] == alvo)


def caixa_diferente(cap, fundo):
    """Bounding box (l, t, r, b) of the pixels that differ from the colour `fundo`."""
    w, h, px = cap
    fb = bytes(fundo)
    xs, ys = [], []
    linha = w * 3
    for y in range(h):
        row = px[y * linha:(y + 1) * linha]
        if row == fb * w:
            continue
        for x in range(w):
            if row[x * 3:x * 3 + 3] != fb:
                xs.append(x)
                break
        for x in range(w - 1, -1, -1):
            if row[x * 3:x * 3 + 3] != fb:
                xs.append(x)
                break
        ys.append(y)
    if not ys:
        return None
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


class Programa:
    """The program copied into a fresh program directory and started from another directory."""

    def __init__(self, tela, config=None, imagens=None, ambiente=None, pasta=None, copiar=True):
        self.tela = tela
        self.raiz = tempfile.mkdtemp(prefix="zelvik-e2e-")
        self.pasta = pasta or os.path.join(self.raiz, "programa")
        os.makedirs(self.pasta, exist_ok=True)
        # The Windows executable runs under Wine when ZELVIK_WINE names it.
        self.wine = os.environ.get("ZELVIK_WINE", "")
        self.bin = os.path.join(self.pasta, "zelvik.exe" if self.wine else "zelvik")
        if copiar:  # else the program already lies in `pasta` (an unpacked archive)
            shutil.copy2(BIN, self.bin)
        self.outro_cwd = os.path.join(self.raiz, "cwd")
        os.makedirs(self.outro_cwd)
        if config is not None:
            with open(self.caminho_config, "wb") as f:
                f.write(config)
        if imagens:
            os.makedirs(os.path.join(self.pasta, "image"), exist_ok=True)
            for nome, dados in imagens.items():
                with open(os.path.join(self.pasta, "image", nome), "wb") as f:
                    f.write(dados)
        self.env = dict(tela.env)
        self.env.setdefault("LANG", "en_US.UTF-8")
        self.env.pop("LC_ALL", None)
        self.env.pop("LANGUAGE", None)
        self.env.pop("LC_CTYPE", None)
        self.env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1"
        if ambiente:
            self.env.update(ambiente)
        self.proc = None
        self.janela_id = None

    @property
    def caminho_config(self):
        return os.path.join(self.pasta, "config.ini")

    def iniciar(self, esperar=True):
        comando = [self.wine, self.bin] if self.wine else [self.bin]
        self.proc = subprocess.Popen(comando, cwd=self.outro_cwd, env=self.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if esperar:
            self.esperar_janela()
        return self

    def esperar_janela(self, limite=60.0):
        fim = time.time() + limite
        while time.time() < fim:
            if self.proc.poll() is not None:
                raise AssertionError("program ended early: %s" % self.proc.stderr.read().decode())
            # By process too: programs running side by side each find their own window.
            pid = [] if self.wine else ["--all", "--pid", str(self.proc.pid)]
            r = subprocess.run(["xdotool", "search", "--onlyvisible"] + pid + ["--name", "^Zelvik$"],
                               env=self.tela.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            ids = r.stdout.split()
            if ids:
                self.janela_id = int(ids[0])
                return self.janela_id
            time.sleep(0.02)
        raise AssertionError("no mascot window")

    def geometria(self):
        """(x, y, width, height) of the mascot window on the screen."""
        if self.proc.poll() is not None:
            raise AssertionError("program ended (%s): %s" % (
                self.proc.returncode, self.proc.stderr.read().decode("utf-8", "replace")[-8000:]))
        out = self.tela.x(["xwininfo", "-id", str(self.janela_id)])
        campos = {}
        for linha in out.splitlines():
            if ":" in linha:
                k, v = linha.split(":", 1)
                campos[k.strip()] = v.strip()
        return (int(campos["Absolute upper-left X"]), int(campos["Absolute upper-left Y"]),
                int(campos["Width"]), int(campos["Height"]))

    def config(self):
        with open(self.caminho_config, "rb") as f:
            return f.read()

    def valor(self, chave):
        for linha in self.config().decode("utf-8", "replace").split("\r\n"):
            if linha.startswith(chave + " = ") or linha == chave + " =":
                return linha[len(chave) + 3:]
        return None

    # ---- input ----
    def xdo(self, *args):
        return self.tela.x(["xdotool"] + [str(a) for a in args])

    def mover_ponteiro(self, x, y):
        self.xdo("mousemove", x, y)

    def clique_direito(self, x, y):
        self.xdo("mousemove", x, y)
        time.sleep(0.05)
        self.xdo("click", 3)

    def teclas(self, *nomes, pausa=0.08):
        for n in nomes:
            self.xdo("key", n)
            time.sleep(pausa)

    def centro(self):
        x, y, w, h = self.geometria()
        return x + w // 2, y + h // 2

    def janelas(self):
        """Ids of the program's visible windows (the mascot, any open menu or box). Under Wine
        they all have the executable's class, pop-up menus too."""
        classe = r"^zelvik\.exe$" if self.wine else "^zelvik$"
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", classe],
                           env=self.tela.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return set(r.stdout.split())

    def _ate(self, cond, limite=4.0):
        fim = time.time() + limite
        while time.time() < fim:
            if cond():
                return True
            time.sleep(0.03)
        return False

    def escolher(self, *passos):
        """Opens the pop-up at the mascot's centre and walks it with the keyboard:
        each step is (downs, 'Right'|'Return'). Waits for each menu to show, so a busy machine
        does not lose keys; a menu that did not open is tried again."""
        base = self._abrir_popup()
        menus = self.janelas() - base
        time.sleep(0.1)
        for baixos, fim in passos:
            self.teclas(*(["Down"] * baixos))
            antes = len(self.janelas())
            self.teclas(fim)
            if fim == "Right":
                self._ate(lambda: len(self.janelas()) > antes, limite=8.0)
                menus |= self.janelas() - base
                time.sleep(0.1)
        if self.wine:
            # A box that the chosen action opens has the same class: wait for the menus only.
            self._ate(lambda: not (self.janelas() & menus), limite=8.0)
        else:
            self._ate(lambda: len(self.janelas()) <= len(base), limite=8.0)
        time.sleep(0.2)

    def _abrir_popup(self, limite=60.0):
        """Right-clicks the mascot until its pop-up menu shows, within `limite` seconds; returns
        the program's windows from before. A walking mascot can slip from under the pointer
        between reading its place and the click on a busy machine: each try reads the place
        anew, in one xdotool command moves and clicks, and aims at the part of the mascot that
        stays under the pointer longest (ahead of the walk); a menu that shows late counts."""
        base = self.janelas()
        fim = time.time() + limite
        while time.time() < fim:
            x, y, w, h = self.geometria()
            agora = self.geometria()[0]
            adiante = w // 2 if agora == x else (2 * w // 3 if agora > x else w // 3)
            self.xdo("mousemove", agora + adiante, y + h // 2, "sleep", "0.05", "click", 3)
            if self._ate(lambda: len(self.janelas()) > len(base), limite=8.0):
                return base
        raise AssertionError("the pop-up menu did not open")

    def sair_com_escape(self, limite=60.0):
        """Clicks the mascot (which gives it the keyboard) and presses Escape until the program
        ends, within `limite` seconds: on a busy machine the key can come before the focus.
        Returns the exit status."""
        fim = time.time() + limite
        while time.time() < fim and self.proc.poll() is None:
            try:
                cx, cy = self.centro()
            except (AssertionError, KeyError, ValueError, subprocess.CalledProcessError):
                break  # ended (or its window went) meanwhile
            self.xdo("mousemove", cx, cy, "click", 1, "sleep", "0.2", "key", "Escape")
            self._ate(lambda: self.proc.poll() is not None, limite=3.0)
        return self.terminar()

    def abrir_menu(self, *passos):
        """Opens the pop-up at the mascot's centre and, with the keyboard, the submenus of
        `passos` ((downs, 'Right') per level), waiting for each to show. Leaves them open and the
        pointer off every menu; returns the geometry of the last menu opened."""
        base = self._abrir_popup()
        ultima = sorted(self.janelas() - base)[-1]
        self.mover_ponteiro(self.tela.largura - 3, 2)
        time.sleep(0.1)
        for baixos, tecla in passos:
            antes = self.janelas()
            self.teclas(*(["Down"] * baixos), tecla)
            if not self._ate(lambda: self.janelas() - antes, limite=8.0):
                raise AssertionError("a submenu did not open")
            ultima = sorted(self.janelas() - antes)[-1]
        self.menus_base = base
        fim = time.time() + 8.0
        while time.time() < fim:
            geo = self._estavel(ultima)
            if geo:
                return geo
        raise AssertionError("the menu did not settle")

    def ler_menu(self, *passos):
        """abrir_menu, then screenshots until the menu is painted and two in a row agree:
        (screenshot, geometry, labelled items of linhas_de_menu)."""
        geo = self.abrir_menu(*passos)
        anterior = None
        fim = time.time() + 10.0
        while time.time() < fim:
            cap = self.tela.captura()
            itens = linhas_de_menu(cap, geo)
            if itens and itens == anterior:
                return cap, geo, itens
            anterior = itens
            time.sleep(0.1)
        raise AssertionError("the menu was not painted")

    def _estavel(self, janela):
        """The window's geometry once two looks a moment apart agree (mapped and placed)."""
        a = self._geometria_de(janela)
        time.sleep(0.15)
        b = self._geometria_de(janela)
        return a if a == b else None

    def _geometria_de(self, janela):
        nome = janela.decode() if isinstance(janela, bytes) else str(janela)
        out = self.tela.x(["xwininfo", "-id", nome])
        campos = dict((k.strip(), v.strip()) for k, v in
                      (l.split(":", 1) for l in out.splitlines() if ":" in l))
        return (int(campos["Absolute upper-left X"]), int(campos["Absolute upper-left Y"]),
                int(campos["Width"]), int(campos["Height"]))

    def fechar_menus(self):
        base = getattr(self, "menus_base", None)
        for _ in range(6):
            if base is not None and self.janelas() <= base:
                return
            self.teclas("Escape")
        if base is not None and not self._ate(lambda: self.janelas() <= base):
            raise AssertionError("the menus did not close")

    def arrastar_para(self, x, y, passos=10):
        """Drags the mascot by one of its opaque pixels to (x, y), a step at a time."""
        de = self.ponto_opaco()
        self.xdo("mousemove", *de)
        self.xdo("mousedown", 1)
        for k in range(1, passos + 1):
            self.xdo("mousemove", de[0] + (x - de[0]) * k // passos,
                     de[1] + (y - de[1]) * k // passos)
            time.sleep(0.02)
        self.xdo("mouseup", 1)

    def ponto_opaco(self, da_direita=False):
        """A point of the mascot that shows the picture (not see-through), near its left or right
        edge, on the middle row of the picture's visible part."""
        x, y, w, h = self.geometria()
        cap = self.tela.captura()
        for j in [h // 2] + list(range(h)):
            cols = range(w - 1, -1, -1) if da_direita else range(w)
            for i in cols:
                if pixel(cap, x + i, y + j) != (0, 0, 0):
                    passo = -2 if da_direita else 2
                    return x + i + passo, y + j
        raise AssertionError("no opaque pixel")

    def terminar(self, limite=10):
        """Waits for the program to end; its exit status. Anything it printed is shown when
        the status is not 0."""
        if not self.proc:
            return None
        try:
            self.proc.wait(limite)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("program did not end")
        if self.proc.returncode != 0:
            self.erro_lido = True
            print("program stderr:\n" + self.proc.stderr.read().decode("utf-8", "replace")[-8000:])
        return self.proc.returncode

    def matar(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def limpar(self):
        # A program that ended by itself with a failure says why, for the test that met it.
        # (Not one ended by a test's own SIGTERM or SIGKILL.)
        if self.proc and self.proc.poll() is not None and \
                self.proc.returncode not in (0, -signal.SIGTERM, -signal.SIGKILL) and \
                not getattr(self, "erro_lido", False) and self.proc.stderr and \
                not self.proc.stderr.closed:
            # Without waiting: a process it started (wineserver) may hold the pipe open.
            erro = b""
            try:
                os.set_blocking(self.proc.stderr.fileno(), False)
                while len(erro) < (1 << 20):
                    bloco = os.read(self.proc.stderr.fileno(), 65536)
                    if not bloco:
                        break
                    erro += bloco
            except (OSError, ValueError):
                pass
            erro = erro.decode("utf-8", "replace")[-8000:]
            print("program ended with status %d; its stderr:\n%s" % (self.proc.returncode, erro))
        self.matar()
        if self.proc:
            for f in (self.proc.stdout, self.proc.stderr):
                if f:
                    f.close()
        shutil.rmtree(self.raiz, ignore_errors=True)


class CasoE2E(unittest.TestCase):
    LARGURA, ALTURA, AREA = 1920, 1080, None

    def setUp(self):
        if not BIN or not os.path.exists(BIN):
            raise sem_ferramenta("ZELVIK_BIN not set")
        self.tela = Tela(self.LARGURA, self.ALTURA, self.AREA)
        self.programas = []

    def tearDown(self):
        for p in self.programas:
            p.limpar()
        self.tela.fechar()

    def programa(self, **kw):
        p = Programa(self.tela, **kw)
        self.programas.append(p)
        return p

    def esperar(self, cond, limite=15.0, passo=0.05, msg="condition"):
        v = esperar(cond, limite, passo)
        if not v:
            self.fail("timed out waiting for " + msg)
        return v


OBSERVADOR = os.environ.get("ZELVIK_OBSERVADOR", "")


def observar(tela, janela_id, segundos):
    """Events of the window for `segundos`: list of ('c', ms, x, y, w, h) and ('s', ms)."""
    proc = subprocess.Popen([OBSERVADOR, str(janela_id), str(segundos)], env=tela.env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out, _ = proc.communicate(timeout=segundos + 30)
    eventos = []
    for linha in out.decode().splitlines():
        p = linha.split()
        if p and p[0] == "c":
            eventos.append(("c", float(p[1])) + tuple(int(v) for v in p[2:6]))
        elif p and p[0] == "s":
            eventos.append(("s", float(p[1])))
    return eventos


def observar_ate(tela, janela_id, pronto, limite=90.0, trecho=2.0):
    """Events of the window (as observar) watched in stretches of `trecho` seconds until
    pronto(events) holds or `limite` seconds have passed: (events, seconds watched). Times
    restart with each stretch, and each stretch but the first starts with ('t',): what came
    between two stretches is not seen. However slowly a busy machine runs the frames, enough
    of them are seen."""
    eventos, visto = [], 0.0
    while visto < limite:
        if eventos:
            eventos.append(("t",))
        eventos += observar(tela, janela_id, trecho)
        visto += trecho
        if pronto(eventos):
            break
    return eventos, visto


# Columns of a pop-up menu, from its left edge: the check or radio mark, then the labels.
COLUNA_MARCA = (3, 24)
COLUNA_ROTULO = 26


def linhas_de_menu(cap, geo):
    """The labelled items of a menu on the screen, top to bottom: [top, bottom, marked] each.
    A row's own background is its most common colour (the highlight too); a label is ink in the
    label column, a mark is ink in the mark column. Separators have no ink of their own."""
    x0, y0, w, h = geo
    largura, _, px = cap
    tinta_rotulo, tinta_marca = [], []
    for j in range(2, h - 2):
        k = ((y0 + j) * largura + x0) * 3
        linha = px[k:k + w * 3]
        cores = [linha[i:i + 3] for i in range(0, len(linha), 3)]
        contagem = {}
        for c in cores[2:w - 2]:
            contagem[c] = contagem.get(c, 0) + 1
        fundo = max(contagem, key=contagem.get)
        if any(c != fundo for c in cores[COLUNA_ROTULO:w - 24]):
            tinta_rotulo.append(j)
        if any(c != fundo for c in cores[COLUNA_MARCA[0]:COLUNA_MARCA[1]]):
            tinta_marca.append(j)
    itens = []
    for j in tinta_rotulo:  # a gap of a few rows inside one label ("i" dots) joins it
        if itens and j - itens[-1][1] <= 4:
            itens[-1][1] = j
        else:
            itens.append([j, j, False])
    for j in tinta_marca:
        for item in itens:
            if item[0] - 4 <= j <= item[1] + 4:
                item[2] = True
    return itens


def marcados(itens):
    return [k for k, item in enumerate(itens) if item[2]]


def faixa_de_menu(cap, geo, item, largura):
    """The pixels of one item's row, `largura` columns from the menu's left edge."""
    x0, y0, _, _ = geo
    return recorte(cap, x0 + 2, y0 + item[0] - 2, largura, item[1] - item[0] + 5)


class Vigia:
    """The observer running in the background from now on, for at most `segundos`."""

    def __init__(self, tela, janela_id, segundos):
        self.proc = subprocess.Popen([OBSERVADOR, str(janela_id), str(segundos)],
                                     env=tela.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.resto = b""
        # It prints "ready" once it listens: nothing after that line is missed.
        self.pronto = self._linha(time.time() + 20.0) == b"ready"

    def _linha(self, fim):
        import select
        fd = self.proc.stdout.fileno()
        while b"\n" not in self.resto:
            espera = fim - time.time()
            if espera <= 0 or not select.select([fd], [], [], espera)[0]:
                return None
            parte = os.read(fd, 4096)
            if not parte:
                return None
            self.resto += parte
        linha, self.resto = self.resto.split(b"\n", 1)
        return linha.strip()

    def primeiro_movimento(self, x, limite):
        """The x of the first move away from `x`, or None within `limite` seconds."""
        fim = time.time() + limite
        achado = None
        while self.pronto:
            linha = self._linha(fim)
            if linha is None:
                break
            p = linha.split()
            if p and p[0] == b"c" and int(p[2]) != x:
                achado = int(p[2])
                break
        self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()
        return achado


def recorte(cap, x, y, w, h):
    largura, _, px = cap
    return [bytes(px[((y + j) * largura + x) * 3:((y + j) * largura + x + w) * 3]) for j in range(h)]


def espelhar_linhas(linhas):
    return [b"".join(l[k:k + 3] for k in range(len(l) - 3, -1, -3)) for l in linhas]


def png_rgba(w, h, pixels):
    """A PNG file (colour type 6) from a function pixels(x, y) -> (r, g, b, a)."""
    import struct
    import zlib
    bruto = bytearray()
    for y in range(h):
        bruto.append(0)
        for x in range(w):
            bruto.extend(pixels(x, y))

    def bloco(tipo, dados):
        c = struct.pack(">I", len(dados)) + tipo + dados
        return c + struct.pack(">I", zlib.crc32(tipo + dados) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            bloco(b"IDAT", zlib.compress(bytes(bruto), 6)) + bloco(b"IEND", b""))


HOSPEDEIRO = os.environ.get("ZELVIK_HOSPEDEIRO", "")


BUS_SEM_ATIVACAO = """<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
"""


class Barramento:
    """A private session bus for one test. Without activation it starts no service itself, so
    nothing the bus would spawn can outlive the test."""

    def __init__(self, ativacao=True):
        config = ["--session"]
        if not ativacao:
            fd, self.arquivo = tempfile.mkstemp(prefix="zelvik-bus-", suffix=".conf")
            with os.fdopen(fd, "w") as f:
                f.write(BUS_SEM_ATIVACAO)
            config = ["--config-file=" + self.arquivo]
        out = subprocess.run(["dbus-daemon"] + config + ["--fork", "--print-address=1",
                              "--print-pid=1", "--nosyslog"], check=True,
                             stdout=subprocess.PIPE, timeout=30).stdout.decode().split()
        self.endereco, self.pid = out[0], int(out[1])
        if not ativacao:
            os.unlink(self.arquivo)

    def congelar(self):
        """Stops the daemon (not dead: connections stay open and go unanswered)."""
        os.kill(self.pid, signal.SIGSTOP)

    def fechar(self):
        # A stopped daemon takes SIGTERM only once it is continued.
        for sinal in (signal.SIGTERM, signal.SIGCONT):
            try:
                os.kill(self.pid, sinal)
            except ProcessLookupError:
                pass


def hospedeiro(barramento, *comandos, limite=15):
    """Runs the stand-in panel; returns (exit status, output lines)."""
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=barramento.endereco)
    # In the ThreadSanitizer build the panel is instrumented too; Qt itself is not.
    env.setdefault("TSAN_OPTIONS", "ignore_noninstrumented_modules=1")
    r = subprocess.run([HOSPEDEIRO, "--timeout", str(limite)] + list(comandos), env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=limite * 4 + 30)
    return r.returncode, r.stdout.decode().splitlines() + r.stderr.decode().splitlines()


def esperar(cond, limite, passo=0.05):
    fim = time.time() + limite
    while time.time() < fim:
        v = cond()
        if v:
            return v
        time.sleep(passo)
    return cond()


def python_com_gtk():
    """A Python that has the GTK 3 bindings (the one running the tests may be another)."""
    for py in (sys.executable, "/usr/bin/python3"):
        if py and os.path.exists(py) and subprocess.run(
                [py, "-c", "import gi; gi.require_version('Gtk', '3.0')"], timeout=30,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return py
    return None


JANELA_GTK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "janela_gtk.py")


class JanelaGtk:
    """tests/e2e/janela_gtk.py on a backend ("wayland" or "x11"): a solid window that logs its
    button presses."""

    def __init__(self, tela, backend, titulo, cor, tamanho, *extra):
        py = python_com_gtk()
        if not py:
            raise sem_ferramenta("python3-gi and gir1.2-gtk-3.0 are not installed")
        env = dict(tela.env, GDK_BACKEND=backend, NO_AT_BRIDGE="1")
        self.titulo = titulo
        self.saida = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([py, JANELA_GTK, titulo, "%02x%02x%02x" % cor, tamanho,
                                      *extra],
                                     env=env, stdout=self.saida, stderr=subprocess.DEVNULL)
        if not esperar(lambda: "ready" in self.linhas() or self.proc.poll() is not None, 60):
            self.fechar()
            raise AssertionError("the %s window %s was not drawn" % (backend, titulo))
        if self.proc.poll() is not None:
            raise AssertionError("the %s window %s ended" % (backend, titulo))

    def linhas(self):
        self.saida.seek(0)
        return self.saida.read().decode(errors="replace").splitlines()

    def pressoes(self):
        return [l for l in self.linhas() if l.startswith("press")]

    def fechar(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.saida.close()
