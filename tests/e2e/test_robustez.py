"""Nothing of the user's is lost and nothing hangs: planted files, awkward folders and owners,
a frozen session bus, lock edges at the ends of int."""

import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from zelvik_e2e import Barramento, CasoE2E, config_com, sem_ferramenta

MAIOR = ((2, "Right"), (0, "Return"))
MAIS_DEVAGAR = ((3, "Right"), (1, "Return"))
SAIR = ((11, "Return"),)


class Arquivos(CasoE2E):
    def test_planted_files_survive_a_start(self):
        p = self.programa(config=config_com())
        alheios = ["config.ini.tmp", "config.ini.backup-2024.tmp", ".config.ini.tmp",
                   ".config.ini.1234.5678.9.tmp", ".config.ini.0123456789ABCDEF.tmp",
                   "config.ini.0123456789abcdef.tmp"]
        sobra = ".config.ini.0123456789abcdef.tmp"  # the writer's own form, left by a crash
        velho = time.time() - 600
        for nome in alheios + [sobra]:
            caminho = os.path.join(p.pasta, nome)
            with open(caminho, "wb") as f:
                f.write(b"user data " + nome.encode())
            os.utime(caminho, (velho, velho))
        p.iniciar()
        p.escolher(*SAIR)
        self.assertEqual(p.terminar(), 0)
        for nome in alheios:
            with open(os.path.join(p.pasta, nome), "rb") as f:
                self.assertEqual(f.read(), b"user data " + nome.encode(), nome)
        self.assertFalse(os.path.exists(os.path.join(p.pasta, sobra)))

    def test_read_only_folder_keeps_every_change(self):
        p = self.programa(config=config_com(movimento="parado"))
        os.chmod(p.caminho_config, 0o666)
        os.chmod(p.pasta, 0o555)
        try:
            p.iniciar()
            p.escolher(*MAIOR)
            self.esperar(lambda: p.valor("tamanho_pct") == "20.5", msg="20.5 written in place")
            p.escolher(*MAIS_DEVAGAR)
            self.esperar(lambda: p.valor("velocidade") == "1.5", msg="1.5 written in place")
            p.escolher(*SAIR)
            self.assertEqual(p.terminar(), 0)
            self.assertEqual(sorted(os.listdir(p.pasta)), ["config.ini", "zelvik"])
            # The next run reads what was kept.
            p.iniciar()
            self.esperar(lambda: p.geometria()[3] == 213, limite=30, msg="the kept size")
            p.escolher(*SAIR)
            self.assertEqual(p.terminar(), 0)
        finally:
            os.chmod(p.pasta, 0o755)

    def test_run_with_more_rights_keeps_the_owner(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to hand the file to another user")
        p = self.programa(config=config_com(movimento="parado"))
        os.chown(p.caminho_config, 23456, 23457)
        os.chmod(p.caminho_config, 0o640)
        p.iniciar()
        p.escolher(*MAIOR)
        self.esperar(lambda: p.valor("tamanho_pct") == "20.5", msg="20.5 written")
        p.escolher(*SAIR)
        self.assertEqual(p.terminar(), 0)
        st = os.stat(p.caminho_config)
        self.assertEqual((st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)), (23456, 23457, 0o640))


def caixas(p, base):
    """The program's windows beyond `base` (a message box once one is open)."""
    return sorted(p.janelas() - base)


def fechar_caixa(p, caixa):
    p.xdo("windowfocus", caixa.decode())
    p.teclas("Return")


class GravacaoImpossivel(CasoE2E):
    """Where config.ini cannot be written, the first change says so in one box, and nothing
    else is ever said: every change still takes effect until the program ends."""

    def um_aviso(self, p, esperado_no_fim):
        p.iniciar()
        base = p.janelas()
        # Nothing is said at start-up, although the start-up save failed.
        self.esperar(lambda: p.geometria()[3] == 192, limite=30, msg="the mascot shown")
        time.sleep(1.0)
        self.assertEqual(caixas(p, base), [], "a box at start-up")
        p.escolher(*MAIOR)
        caixa = self.esperar(lambda: caixas(p, base), limite=10, msg="the box")
        self.assertEqual(len(caixa), 1)
        self.assertIn("Zelvik", p.tela.x(["xprop", "-id", caixa[0], "WM_NAME"]))
        # A rebuild on the workers, then the swap: seconds on two busy cores with sanitizers.
        self.esperar(lambda: p.geometria()[3] == 213, limite=30,
                     msg="the change in force under the box")
        fechar_caixa(p, caixa[0])
        self.esperar(lambda: not caixas(p, base), msg="the box closed")
        # The second change, and the third: in force, never said again.
        p.escolher(*MAIOR)
        self.esperar(lambda: p.geometria()[3] == 234, limite=30, msg="the second change in force")
        p.escolher(*MAIS_DEVAGAR)
        time.sleep(1.5)
        self.assertEqual(caixas(p, base), [], "a second box")
        p.escolher(*SAIR)
        self.assertEqual(p.terminar(), 0)
        self.assertEqual(sorted(os.listdir(p.pasta)), esperado_no_fim)

    def test_read_only_folder_without_config_says_it_once(self):
        p = self.programa()
        os.chmod(p.pasta, 0o555)
        try:
            self.um_aviso(p, ["zelvik"])
        finally:
            os.chmod(p.pasta, 0o755)

    def test_a_directory_in_place_of_config_says_it_once(self):
        p = self.programa()
        os.mkdir(p.caminho_config)
        with open(os.path.join(p.caminho_config, "dentro"), "wb") as f:
            f.write(b"kept")
        self.um_aviso(p, ["config.ini", "zelvik"])
        with open(os.path.join(p.caminho_config, "dentro"), "rb") as f:
            self.assertEqual(f.read(), b"kept")

    def test_a_full_disk_says_it_once(self):
        if os.geteuid() != 0 or not shutil.which("mount"):
            self.skipTest("needs root to mount a small file system")
        p = self.programa()
        disco = tempfile.mkdtemp(prefix="zelvik-cheio-")
        tamanho = os.path.getsize(p.bin) + (1 << 20)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % tamanho, "tmpfs", disco],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if r.returncode != 0:
            os.rmdir(disco)
            self.skipTest("cannot mount a tmpfs here: " + r.stderr.decode())
        try:
            p.pasta = disco
            p.bin = os.path.join(disco, "zelvik")
            shutil.copy2(os.path.join(p.raiz, "programa", "zelvik"), p.bin)
            # Every block taken: a file written until the disk says it is full.
            fd = os.open(os.path.join(disco, "enche"), os.O_WRONLY | os.O_CREAT, 0o644)
            try:
                while os.write(fd, b"\0" * 4096) > 0:
                    pass
            except OSError:
                pass
            finally:
                os.close(fd)
            self.um_aviso(p, ["enche", "zelvik"])
        finally:
            p.matar()
            subprocess.run(["umount", "-l", disco], timeout=30)
            os.rmdir(disco)


class ReescritaNoLugar(CasoE2E):
    def test_killed_between_the_rewrite_and_the_cut_it_reads_as_the_new_settings(self):
        """A hand-made config.ini, writable in a read-only folder, longer than the start-up
        save's text and laid out so that the old tail behind the new text would begin in the
        middle of a key line. The kill comes at the truncation, the first one of the run."""
        if not shutil.which("strace"):
            raise sem_ferramenta("strace missing")
        novo = config_com(tamanho_pct="30")
        cauda = b"tamanho_pct = 30\r\n"
        inicio = b"[zelvik]\r\n"
        # "tamanho_pct" starts 6 bytes before the new text's end: the tail reads "o_pct = 30".
        enchimento = len(novo) - 6 - len(inicio)
        linhas, n = b"", enchimento
        while n > 0:
            tam = n if n <= 127 else 64
            linhas += b";" + b" " * (tam - 3) + b"\r\n"
            n -= tam
        antigo = linhas + inicio + cauda
        self.assertEqual(antigo.index(b"tamanho_pct"), len(novo) - 6)
        self.assertTrue(antigo[len(novo):].startswith(b"o_pct = 30"))

        p = self.programa(config=antigo)
        os.chmod(p.caminho_config, 0o666)
        os.chmod(p.pasta, 0o555)
        try:
            r = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=ftruncate",
                                "-e", "inject=ftruncate:signal=SIGKILL:when=1", p.bin],
                               cwd=p.outro_cwd, env=p.env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=60)
        finally:
            os.chmod(p.pasta, 0o755)
        self.assertNotEqual(r.returncode, 0, "the program was not killed")
        agora = p.config()
        self.assertTrue(agora.startswith(novo), agora[:200])
        self.assertGreater(len(agora), len(novo), "killed before the truncation, so padded")
        for linha in agora[len(novo):].split(b"\r\n"):
            self.assertTrue(linha.strip() == b"" or linha.lstrip().startswith(b";"), linha)
        # The next start reads the new settings and no key from the old tail.
        p.iniciar()
        self.esperar(lambda: p.config() == novo, msg="the start-up save of the next run")
        p.escolher(*SAIR)
        self.assertEqual(p.terminar(), 0)


class LimitesExtremos(CasoE2E):
    def test_lock_at_the_ends_of_int_neither_crashes_nor_hangs(self):
        mn, mx = -2**31, 2**31 - 1
        for ident in ("%d,%d,%d,%d" % (mn, mn, mn, mn), "%d,%d,%d,%d" % (mx, mx, mx, mx),
                      "%d,%d,%d,%d" % (mn, mn, mx, mx)):
            with self.subTest(ident=ident):
                p = self.programa(config=config_com(monitor="preso", monitor_id=ident))
                p.iniciar(esperar=False)
                time.sleep(1.5)  # placement and some frames, wherever the window went
                self.assertIsNone(p.proc.poll(), p.proc.stderr.read().decode()[-4000:]
                                  if p.proc.poll() is not None else "")
                p.proc.send_signal(signal.SIGTERM)
                p.proc.wait(10)
                # Killed by our signal, never by a sanitizer's abort.
                self.assertEqual(p.proc.returncode, -signal.SIGTERM,
                                 p.proc.stderr.read().decode()[-4000:])


class BarramentoCongelado(CasoE2E):
    def abrir_e_fechar_menu(self, p):
        """The pop-up shows within 8 s of the right click, and Escape closes it."""
        base = p.janelas()
        p.clique_direito(*p.centro())
        self.esperar(lambda: len(p.janelas()) > len(base), limite=8.0, msg="the menu shows")
        p.teclas("Escape")
        self.esperar(lambda: len(p.janelas()) <= len(base), limite=5.0, msg="the menu closes")

    def test_frozen_session_bus_never_freezes_the_menu(self):
        bus = Barramento()
        try:
            p = self.programa(config=config_com(bandeja="nao"),
                              ambiente={"DBUS_SESSION_BUS_ADDRESS": bus.endereco})
            p.iniciar()
            bus.congelar()
            self.abrir_e_fechar_menu(p)
            x0 = p.geometria()[0]
            self.esperar(lambda: p.geometria()[0] != x0, limite=5.0, msg="the mascot walks on")
            p.escolher(*SAIR)
            self.assertEqual(p.terminar(), 0)
        finally:
            bus.fechar()

    def sair_cronometrado(self, p):
        """Exit chosen with the keyboard: seconds from the Return to the end of the process."""
        base = p.janelas()
        p.clique_direito(*p.centro())
        self.esperar(lambda: len(p.janelas()) > len(base), limite=8.0, msg="the menu shows")
        time.sleep(0.1)
        p.teclas(*(["Down"] * 11))
        antes = time.monotonic()
        p.xdo("key", "Return")
        self.assertEqual(p.terminar(limite=20), 0)
        return time.monotonic() - antes

    def inicio_cronometrado(self, p):
        antes = time.monotonic()
        p.iniciar()
        return time.monotonic() - antes

    def test_bus_frozen_before_start_and_tray_on_exit_cleanly(self):
        # The tray thread is stuck on the frozen bus: exit does not wait for it, the mascot goes
        # while that thread still holds the tray's menu; nothing may crash or hang. Each figure
        # is compared with the same step on a healthy bus, measured in the same test, so that a
        # busy machine slows both; the bounds catch a wait on the bus (D-Bus's 25 s call timeout
        # at start-up, a fixed wait for the tray thread at exit), not a slow machine.
        # bench/barramento.py gives the figures.
        saudavel = Barramento()
        bus = Barramento()
        try:
            q = self.programa(config=config_com(bandeja="sim"),
                              ambiente={"DBUS_SESSION_BUS_ADDRESS": saudavel.endereco})
            inicio_saudavel = self.inicio_cronometrado(q)
            self.abrir_e_fechar_menu(q)
            saida_saudavel = self.sair_cronometrado(q)

            bus.congelar()
            p = self.programa(config=config_com(bandeja="sim"),
                              ambiente={"DBUS_SESSION_BUS_ADDRESS": bus.endereco})
            inicio = self.inicio_cronometrado(p)
            print("start-up %.2f s, healthy bus %.2f s" % (inicio, inicio_saudavel))
            self.assertLess(inicio, inicio_saudavel + 10,
                            "start-up %.2f s against %.2f s" % (inicio, inicio_saudavel))
            self.abrir_e_fechar_menu(p)
            saida = self.sair_cronometrado(p)
            print("exit %.2f s, healthy bus %.2f s" % (saida, saida_saudavel))
            self.assertLess(saida, saida_saudavel + 1.5,
                            "exit took %.2f s against %.2f s" % (saida, saida_saudavel))
        finally:
            bus.fechar()
            saudavel.fechar()


class SemBarramento(CasoE2E):
    def test_no_session_bus_starts_none_of_its_own(self):
        # Without a session bus address libdbus would launch a bus (dbus-launch --autolaunch),
        # a daemon that outlives the program; it records its address under ~/.dbus.
        casa = tempfile.mkdtemp(prefix="zelvik-casa-")
        try:
            p = self.programa(config=config_com(bandeja="sim"), ambiente={"HOME": casa})
            self.assertNotIn("DBUS_SESSION_BUS_ADDRESS", p.env)
            p.iniciar()
            self.abrir_e_fechar_menu(p)
            p.escolher(*SAIR)
            self.assertEqual(p.terminar(limite=20), 0)
            self.assertEqual(os.listdir(casa), [])
        finally:
            shutil.rmtree(casa, ignore_errors=True)

    abrir_e_fechar_menu = BarramentoCongelado.abrir_e_fechar_menu


if __name__ == "__main__":
    unittest.main()
