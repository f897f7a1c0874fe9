"""Nothing of the user's is lost and nothing hangs: planted files, awkward folders and owners,
a frozen session bus, lock edges at the ends of int."""

import os
import shutil
import signal
import stat
import tempfile
import time
import unittest

from zelvik_e2e import Barramento, CasoE2E, config_com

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
            self.esperar(lambda: p.geometria()[3] == 213, msg="the kept size")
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

    def test_bus_frozen_before_start_and_tray_on_exit_cleanly(self):
        # The tray thread is stuck on the frozen bus: exit waits a bounded time, then the mascot
        # goes while that thread still holds the tray's menu; nothing may crash or hang.
        bus = Barramento()
        try:
            bus.congelar()
            p = self.programa(config=config_com(bandeja="sim"),
                              ambiente={"DBUS_SESSION_BUS_ADDRESS": bus.endereco})
            p.iniciar()
            self.abrir_e_fechar_menu(p)
            p.escolher(*SAIR)
            self.assertEqual(p.terminar(limite=20), 0)
        finally:
            bus.fechar()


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
