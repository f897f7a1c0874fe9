"""Start-up and shutdown of the real program."""

import os
import signal
import stat
import subprocess
import time
import unittest

from zelvik_e2e import CasoE2E, arquivo_ini, config_com


class Inicio(CasoE2E):
    def test_first_start_writes_config_before_the_window(self):
        p = self.programa()
        p.iniciar(esperar=False)
        # Poll both: the file must be complete no later than the window exists.
        visto_arquivo = None
        fim = time.time() + 20
        while time.time() < fim:
            if visto_arquivo is None and os.path.exists(p.caminho_config):
                visto_arquivo = time.time()
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zelvik$"],
                               env=self.tela.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if r.stdout.split():
                self.assertIsNotNone(visto_arquivo, "window before config.ini")
                break
            time.sleep(0.005)
        else:
            self.fail("no window")
        p.esperar_janela()
        self.assertEqual(p.config(), arquivo_ini())
        self.assertFalse(os.path.exists(os.path.join(p.outro_cwd, "config.ini")))
        self.assertEqual(p.sair_com_escape(), 0)
        self.assertEqual(p.config(), arquivo_ini())

    def test_startup_save_keeps_bad_values_and_extra_keys(self):
        texto = ("; my note\r\n[other]\r\nA = 1\r\n[zelvik]\r\nTAMANHO_PCT = abc\r\n"
                 "movimento = Vertical   \r\nextra: kept\r\n").encode()
        p = self.programa(config=texto)
        p.iniciar()
        esperado = arquivo_ini(
            [(k, {"tamanho_pct": "abc", "movimento": "Vertical"}.get(k, v))
             for k, v in __import__("zelvik_e2e").PADRAO] + [("extra", "kept")],
            extra_secoes=[("other", [("a", "1")])])
        self.assertEqual(p.config(), esperado)
        # abc falls back to the default height; Vertical reads as the vertical mode.
        x1, y1, _, h = p.geometria()
        self.assertEqual(h, 192)
        # It is not standing still: it walks up and down, and x never moves.
        self.esperar(lambda: p.geometria()[1] != y1, limite=30.0, msg="walking up and down")
        self.esperar(lambda: abs(p.geometria()[1] - y1) > 20, limite=30.0, msg="a longer walk")
        self.assertEqual(p.geometria()[0], x1)
        p.matar()

    def test_read_only_config_is_left_alone(self):
        original = config_com(velocidade="5.0") + b"[mine]\r\nx = 1\r\n"
        p = self.programa(config=original)
        os.chmod(p.caminho_config, stat.S_IRUSR | stat.S_IRGRP)
        p.iniciar()
        p.escolher((3, "Right"), (1, "Return"))  # Speed > Slower
        time.sleep(0.3)
        with open(p.caminho_config, "rb") as f:
            self.assertEqual(f.read(), original)
        p.matar()

    def test_killed_while_starting_never_leaves_a_broken_file(self):
        p = self.programa(config=config_com(tamanho_pct="30.0"))
        for i in range(40):
            p.iniciar(esperar=False)
            time.sleep((i % 10) * 0.004)
            p.proc.send_signal(signal.SIGKILL)
            p.proc.wait()
            self.assertEqual(p.config(), config_com(tamanho_pct="30.0"), "after kill %d" % i)
        # A kill between writing and renaming can leave a temporary file; the next start removes
        # the ones that are old enough never to be a write in flight.
        sobras = [n for n in os.listdir(p.pasta) if n not in ("zelvik", "config.ini")]
        self.assertTrue(all(n.endswith(".tmp") for n in sobras), sobras)
        velho = time.time() - 300
        # Only the writer's own form goes: "." + name + "." + 16 hex digits + ".tmp".
        for n in sobras + [".config.ini.00000000deadbeef.tmp", ".config.ini.velho.tmp"]:
            caminho = os.path.join(p.pasta, n)
            with open(caminho, "ab"):
                pass
            os.utime(caminho, (velho, velho))
        with open(os.path.join(p.pasta, ".config.ini.0000000000000001.tmp"), "wb"):
            pass
        with open(os.path.join(p.pasta, "outro.tmp"), "wb"):
            pass
        os.utime(os.path.join(p.pasta, "outro.tmp"), (velho, velho))
        p.iniciar()
        p.matar()
        self.assertEqual(sorted(n for n in os.listdir(p.pasta) if n not in ("zelvik", "config.ini")),
                         [".config.ini.0000000000000001.tmp", ".config.ini.velho.tmp", "outro.tmp"])


if __name__ == "__main__":
    unittest.main()
