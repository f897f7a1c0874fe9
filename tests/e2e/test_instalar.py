"""The per-user install (scripts/install.sh) in a temporary HOME: the launcher and the AppStream
metadata pass their validators, the launcher started by a real launcher (gio launch) and the
autostart entry by a real autostart runner (dex -a) bring up the mascot with its settings in the
installed folder, installing again keeps the settings and pictures, and uninstalling leaves HOME
as it was, the kept files aside."""

import errno
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

from zelvik_e2e import (Barramento, CasoE2E, Programa, arquivo_ini, config_com, png_rgba,
                        sem_ferramenta)

RAIZ = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
INSTALAR = os.path.join(RAIZ, "scripts", "install.sh")
BUILD = os.environ.get("ZELVIK_BUILD", "")
ID = "example.zelvik.Zelvik"
TAMANHOS = (16, 24, 32, 48, 64, 128, 256)
FERRAMENTAS = ("desktop-file-validate", "appstreamcli", "gio", "dex", "xdotool", "Xvfb",
               "dbus-daemon")


def versao_do_projeto():
    with open(os.path.join(RAIZ, "CMakeLists.txt")) as f:
        return re.search(r"project\(zelvik VERSION ([0-9.]+)", f.read()).group(1)


def retrato(raiz):
    """Everything under `raiz`: {relative path: 'dir' | ('file', bytes, mode) | ('link', target)}."""
    r = {}
    for pasta, dirs, arquivos in os.walk(raiz):
        for nome in dirs + arquivos:
            caminho = os.path.join(pasta, nome)
            rel = os.path.relpath(caminho, raiz)
            if os.path.islink(caminho):
                r[rel] = ("link", os.readlink(caminho))
            elif os.path.isdir(caminho):
                r[rel] = "dir"
            else:
                with open(caminho, "rb") as f:
                    r[rel] = ("file", f.read(), os.stat(caminho).st_mode & 0o777)
    return r


def com_pastas(retrato_, caminhos, raiz):
    """`retrato_` plus the files at `caminhos` as they are now, with the folders above them."""
    r = dict(retrato_)
    for c in caminhos:
        rel = os.path.relpath(c, raiz)
        with open(c, "rb") as f:
            r[rel] = ("file", f.read(), os.stat(c).st_mode & 0o777)
        d = os.path.dirname(rel)
        while d:
            r[d] = "dir"
            d = os.path.dirname(d)
    return r


def lado_png(caminho):
    with open(caminho, "rb") as f:
        dados = f.read(24)
    assert dados[:8] == b"\x89PNG\r\n\x1a\n", caminho
    return struct.unpack(">II", dados[16:24])


def entrada(caminho):
    """The [Desktop Entry] keys of a desktop file."""
    chaves = {}
    with open(caminho, encoding="utf-8") as f:
        for linha in f:
            if "=" in linha and not linha.startswith("#"):
                k, v = linha.rstrip("\n").split("=", 1)
                chaves[k] = v
    return chaves


def pids_de(executavel):
    """Processes running `executavel` (by /proc/PID/exe), zombies left out."""
    alvo = os.path.realpath(executavel)
    r = []
    for nome in os.listdir("/proc"):
        if not nome.isdigit():
            continue
        try:
            if os.path.realpath("/proc/%s/exe" % nome) != alvo:
                continue
            with open("/proc/%s/stat" % nome) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
        except OSError:
            continue
        r.append(int(nome))
    return r


def escrever_quando_livre(caminho, dados, limite=60):
    """Writes over a program that has just exited. Its main thread is a zombie (and out of
    pids_de) while the other threads still wind down holding the file busy for writing."""
    fim = time.time() + limite
    while True:
        try:
            with open(caminho, "wb") as f:
                f.write(dados)
            return
        except OSError as e:
            if e.errno != errno.ETXTBSY or time.time() > fim:
                raise
        time.sleep(0.05)


class ProcessoAlheio:
    """A program some other process started (a launcher), looked at through its PID, with the
    little of subprocess.Popen that the harness uses."""

    def __init__(self, pid, executavel):
        self.pid, self.executavel, self.returncode = pid, executavel, None
        self.stdout = self.stderr = None

    def poll(self):
        if self.returncode is None and self.pid not in pids_de(self.executavel):
            self.returncode = 0
        return self.returncode

    def kill(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def wait(self, limite=None):
        fim = time.time() + (limite or 30)
        while self.poll() is None:
            if time.time() > fim:
                raise subprocess.TimeoutExpired("pid %d" % self.pid, limite)
            time.sleep(0.05)
        return self.returncode


class Instalacao(CasoE2E):
    LARGURA, ALTURA = 1280, 800

    def setUp(self):
        faltam = [p for p in FERRAMENTAS if not shutil.which(p)]
        if faltam:
            raise sem_ferramenta("not installed: " + " ".join(faltam))
        if not BUILD or not os.path.isdir(os.path.join(BUILD, "instalacao")):
            self.skipTest("ZELVIK_BUILD with instalacao/ not set")
        super().setUp()
        self.addCleanup(self.tela.fechar)
        self.bus = Barramento(ativacao=False)
        self.addCleanup(self.bus.fechar)
        # A HOME with a blank and letters beyond ASCII, holding files of its own that nothing
        # may touch.
        self.raiz = tempfile.mkdtemp(prefix="zelvik-instalar-")
        self.addCleanup(shutil.rmtree, self.raiz, True)
        self.casa = os.path.join(self.raiz, "casa de Zé")
        for rel, dados in ((".local/share/applications/outro.desktop", b"[Desktop Entry]\n"),
                           (".config/outro.conf", b"x=1\n")):
            os.makedirs(os.path.dirname(os.path.join(self.casa, rel)), exist_ok=True)
            with open(os.path.join(self.casa, rel), "wb") as f:
                f.write(dados)
        # No system autostart entry may run: the runner sees the test's folders only.
        self.dirs_sistema = os.path.join(self.raiz, "sistema")
        os.makedirs(self.dirs_sistema)
        # Caches and the runtime folder (fontconfig, Qt) are no business of the install's.
        runtime = os.path.join(self.raiz, "run")
        os.makedirs(runtime, mode=0o700)
        self.amb = dict(self.tela.env, HOME=self.casa, XDG_CONFIG_DIRS=self.dirs_sistema,
                        XDG_CACHE_HOME=os.path.join(self.raiz, "cache"), XDG_RUNTIME_DIR=runtime,
                        DBUS_SESSION_BUS_ADDRESS=self.bus.endereco, LANG="en_US.UTF-8",
                        ASAN_OPTIONS="detect_leaks=0:abort_on_error=1")
        for k in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "LC_ALL", "LANGUAGE"):
            self.amb.pop(k, None)
        self.addCleanup(self.matar_instalados)

    # ---- paths of the install ----
    @property
    def dados(self):
        return self.amb.get("XDG_DATA_HOME") or os.path.join(self.casa, ".local", "share")

    @property
    def pasta(self):
        return os.path.join(self.dados, "zelvik")

    @property
    def lancador(self):
        return os.path.join(self.dados, "applications", ID + ".desktop")

    @property
    def autostart(self):
        cfg = self.amb.get("XDG_CONFIG_HOME") or os.path.join(self.casa, ".config")
        return os.path.join(cfg, "autostart", ID + ".desktop")

    def instalar(self, *args, status=0):
        r = subprocess.run(["bash", INSTALAR, "--build", BUILD] + list(args), env=self.amb,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(r.returncode, status, r.stderr.decode("utf-8", "replace"))
        return r.stdout.decode()

    def matar_instalados(self):
        for pid in pids_de(os.path.join(self.pasta, "zelvik")):
            ProcessoAlheio(pid, "").kill()

    def validar(self, arquivo):
        r = subprocess.run(["desktop-file-validate", arquivo], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=60)
        self.assertEqual((r.returncode, r.stdout.decode()), (0, ""), arquivo)

    def mascote_iniciado(self):
        """Waits for the mascot's window; a Programa over the installed folder, running the
        program that shows it, which must be the installed one."""
        def janela():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zelvik$"],
                               env=self.tela.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, timeout=30)
            return r.stdout.split()
        ids = self.esperar(janela, limite=60, msg="the mascot's window")
        self.assertEqual(len(ids), 1)
        exe = os.path.join(self.pasta, "zelvik")
        pids = self.esperar(lambda: pids_de(exe), limite=30, msg="the installed program")
        self.assertEqual(len(pids), 1, "one mascot")
        p = Programa(self.tela, pasta=self.pasta, copiar=False)
        self.addCleanup(p.limpar)
        p.proc, p.janela_id = ProcessoAlheio(pids[0], exe), int(ids[0])
        return p

    def test_the_menu_entry_starts_the_installed_mascot_and_uninstall_leaves_home_as_it_was(self):
        antes = retrato(self.casa)
        saida = self.instalar()
        self.assertIn(self.pasta, saida)

        # The launcher, the icons and the metadata, valid and agreeing with each other.
        self.validar(self.lancador)
        chaves = entrada(self.lancador)
        self.assertEqual(chaves["Exec"], '"%s"' % os.path.join(self.pasta, "zelvik"))
        self.assertEqual((chaves["Name"], chaves["Icon"], chaves["Type"]),
                         ("Zelvik", ID, "Application"))
        for lado in TAMANHOS:
            icone = os.path.join(self.dados, "icons", "hicolor", "%dx%d" % (lado, lado), "apps",
                                 ID + ".png")
            self.assertEqual(lado_png(icone), (lado, lado))
        metainfo = os.path.join(self.dados, "metainfo", ID + ".metainfo.xml")
        r = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout.decode())
        with open(metainfo, encoding="utf-8") as f:
            xml = f.read()
        self.assertIn("<launchable type=\"desktop-id\">%s.desktop</launchable>" % ID, xml)
        self.assertIn("<release version=\"%s\"" % versao_do_projeto(), xml)
        self.assertIn("docs/screenshot.png</image>", xml)
        self.assertFalse(os.path.exists(self.autostart), "autostart only when asked")

        # Started as a desktop starts it: the window shows, config.ini lands in the installed
        # folder, and a change made in the menu is written there.
        subprocess.run(["gio", "launch", self.lancador], env=self.amb, check=True, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        p = self.mascote_iniciado()
        config = os.path.join(self.pasta, "config.ini")
        self.esperar(lambda: os.path.exists(config) and p.config() == arquivo_ini(),
                     limite=20, msg="config.ini in the installed folder")
        p.escolher((2, "Right"), (0, "Return"))  # Size > Larger
        self.esperar(lambda: p.valor("tamanho_pct") == "20.5", limite=20, msg="20.5 written")
        p.escolher((11, "Return"))  # Exit
        self.assertEqual(p.proc.wait(30), 0)

        # Again over an older program: the program is replaced, settings and pictures stay.
        escrever_quando_livre(os.path.join(self.pasta, "zelvik"), b"older")
        foto = os.path.join(self.pasta, "image", "foto.png")
        with open(foto, "wb") as f:
            f.write(png_rgba(8, 8, lambda x, y: (10, 200, 30, 255)))
        guardados = retrato(self.pasta)
        self.instalar()
        depois = retrato(self.pasta)
        for rel in ("config.ini", "image/foto.png"):
            self.assertEqual(depois[rel], guardados[rel], rel)
        with open(os.path.join(BUILD, "zelvik"), "rb") as f:
            self.assertEqual(depois["zelvik"][1], f.read())
        self.assertEqual(p.config(), config_com(tamanho_pct="20.5"))

        # Uninstalled: HOME as before, but for the settings and the picture; --purge takes those.
        self.instalar("--uninstall")
        self.assertEqual(retrato(self.casa), com_pastas(antes, [config, foto], self.casa))
        self.instalar("--uninstall", "--purge")
        self.assertEqual(retrato(self.casa), antes)

    def test_the_autostart_entry_runs_under_an_autostart_runner(self):
        self.amb["XDG_CONFIG_HOME"] = os.path.join(self.raiz, "config do teste")
        antes = retrato(self.casa)
        self.instalar("--autostart")
        self.validar(self.autostart)
        self.assertEqual(entrada(self.autostart)["Exec"], entrada(self.lancador)["Exec"])

        # A login: dex runs every autostart entry it finds.
        dex = subprocess.Popen(["dex", "-a"], env=self.amb, start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: dex.poll() is not None or dex.kill() or dex.wait())
        p = self.mascote_iniciado()
        self.esperar(lambda: os.path.exists(p.caminho_config) and p.config() == arquivo_ini(),
                     limite=20, msg="config.ini in the installed folder")
        p.proc.kill()
        p.proc.wait(30)

        # Installing again keeps the choice; --no-autostart drops it.
        self.instalar()
        self.assertTrue(os.path.exists(self.autostart))
        self.instalar("--no-autostart")
        self.assertFalse(os.path.exists(self.autostart))
        self.assertTrue(os.path.exists(self.lancador))
        self.instalar("--autostart")
        self.instalar("--uninstall", "--purge")
        self.assertEqual(retrato(self.casa), antes)
        self.assertEqual(retrato(self.amb["XDG_CONFIG_HOME"]), {})

    def test_odd_folder_names(self):
        """A program folder whose name needs quoting and escaping in the launcher starts; one
        that launchers cannot take (a line break, a "%") is refused before anything is
        written."""
        casos = [
            ('dados "x" $HOME `id` a\\b ção', True),
            ("dados\nquebrados", False),
            ("dados 100%", False),
        ]
        for nome, aceito in casos:
            with self.subTest(nome=nome):
                self.amb["XDG_DATA_HOME"] = os.path.join(self.casa, nome)
                antes = retrato(self.casa)
                if not aceito:
                    self.instalar(status=1)
                    self.assertEqual(retrato(self.casa), antes)
                    continue
                self.instalar()
                self.validar(self.lancador)
                subprocess.run(["gio", "launch", self.lancador], env=self.amb, check=True,
                               timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                p = self.mascote_iniciado()
                self.esperar(lambda: os.path.exists(p.caminho_config), limite=20,
                             msg="config.ini in the installed folder")
                p.proc.kill()
                p.proc.wait(30)
                self.instalar("--uninstall", "--purge")
                self.assertEqual(retrato(self.casa), antes)


if __name__ == "__main__":
    unittest.main()
